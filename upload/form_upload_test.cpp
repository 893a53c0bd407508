// FormUpload::Start end to end against a scripted request and a real spool folder: the request checks,
// the delimiter, the spool names, the chunked copy, every failure outcome, and End's release.
#include "upload/form_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upload/upload_test_support.h"

namespace zemra::upload {

namespace {

// Start makes the delimiter "--XYZ" from this, the one TwoPartBody() uses when called without an
// argument.
const std::string kMultipart = "multipart/form-data; boundary=XYZ";

TEST(FormUploadStart, HoldsNoUploadWithoutAPostBody) {
  TempSpoolDir spool;
  // The GET carries a complete form, so the method alone is what rules it out; the POST below is
  // ruled out by its zero length.
  FakeRequest get("GET", kMultipart, TwoPartBody());
  FakeRequest empty("POST", kMultipart, "");
  for (FakeRequest* request : {&get, &empty}) {
    FormUpload upload;
    EXPECT_EQ(upload.Start(*request), 0);
    EXPECT_TRUE(upload.NoUpload());
    EXPECT_EQ(upload.GetItemCount(), 0);
    // Neither request is read from, and no spool file is made for it.
    EXPECT_TRUE(request->m_asked.empty());
    EXPECT_TRUE(spool.Entries().empty());
  }
}

TEST(FormUploadStart, SpoolsScansAndDeletesAPost) {
  TempSpoolDir spool;
  // The method is in lower case and the body's delimiter differs in case from the boundary; both
  // must still be accepted.
  FakeRequest request("post", "multipart/form-data; boundary=AaB03x", TwoPartBody("--aab03x"));
  std::set<std::string> seenWhileReading;
  // The spool file is gone by the time Start returns, so the folder is listed from inside a read,
  // the one moment when the test can see it.
  request.m_onRead = [&] { seenWhileReading = spool.Entries(); };
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 0);
  EXPECT_FALSE(upload.NoUpload());
  EXPECT_EQ(upload.GetItemCount(), 2);
  EXPECT_EQ(seenWhileReading, std::set<std::string>{"upload01.txt"});
  EXPECT_TRUE(spool.Entries().empty());
  // The body stays available although its spool file has already been removed.
  EXPECT_EQ(upload.BodyLength(), request.m_body.size());
}

TEST(FormUploadStart, TakesTheBoundaryParameterByName) {
  // The item count tells whether the right delimiter was taken: 2 when it matches the body, else
  // 0. The last rows use bodies that would match if a missing boundary fell back to the whole
  // header, or an empty one to a bare "--". The quoted rows check that ";" and "=" inside quotes
  // do not end the value and that "boundary=" inside another parameter's quotes is ignored.
  struct Case {
    std::string contentType;
    std::string bodyDelimiter;
    int items;
  } cases[] = {
      {"multipart/form-data; boundary=AaB03x", "--AaB03x", 2},
      {"multipart/form-data; charset=utf-8; boundary=AaB03x", "--AaB03x", 2},
      {"multipart/form-data; boundary=\"AaB03x\"", "--AaB03x", 2},
      {"multipart/form-data;BOUNDARY = \"Aa;B=03x\" ; charset=utf-8", "--Aa;B=03x", 2},
      {"multipart/form-data; boundary=AaB03x ; x=\"boundary=no\"", "--AaB03x", 2},
      {"multipart/form-data; xboundary=AaB03x", "--AaB03x", 0},  // another parameter's name
      {"multipart/form-data", "--multipart/form-data", 0},       // no boundary: no parts
      {"multipart/form-data; boundary=", "--", 0},
      {"multipart/form-data; boundary=\"\"", "--", 0},
  };
  for (const Case& c : cases) {
    TempSpoolDir spool;
    FakeRequest request("POST", c.contentType, TwoPartBody(c.bodyDelimiter));
    FormUpload upload;
    // A body in which no part is found is still a successful Start; only the item count shows it.
    EXPECT_EQ(upload.Start(request), 0) << c.contentType;
    EXPECT_EQ(upload.GetItemCount(), c.items) << c.contentType;
    EXPECT_TRUE(spool.Entries().empty()) << c.contentType;
  }
}

TEST(FormUploadStart, TakesTheFirstFreeSpoolName) {
  TempSpoolDir spool;
  spool.Put("upload01.txt", "old1");
  spool.Put("upload02.txt", "old2");
  std::set<std::string> seen;
  // The second round shows that a number is not used up: upload03.txt is free again after the
  // first Start.
  for (int round = 0; round < 2; ++round) {
    FakeRequest request("POST", kMultipart, TwoPartBody());
    request.m_onRead = [&] { seen = spool.Entries(); };
    FormUpload upload;
    EXPECT_EQ(upload.Start(request), 0);
    // The same free number is taken again once the previous request's file is gone.
    EXPECT_EQ(seen, (std::set<std::string>{"upload01.txt", "upload02.txt", "upload03.txt"}));
  }
  EXPECT_EQ(ReadFileText(spool.m_path + "/upload01.txt"), "old1");  // never reused or overwritten
  EXPECT_EQ(ReadFileText(spool.m_path + "/upload02.txt"), "old2");
}

TEST(FormUploadStart, CountsPastTenWithoutLeadingZeros) {
  TempSpoolDir spool;
  // The zero is a fixed prefix, not padding to a width: 9 gives upload09.txt and 10 gives
  // upload010.txt, so the next name is upload011.txt.
  for (int n = 1; n <= 10; ++n) spool.Put("upload0" + std::to_string(n) + ".txt");
  FakeRequest request("POST", kMultipart, TwoPartBody());
  request.m_failAtRead = 0;  // leaves the spool file behind for the test to see
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 1);
  EXPECT_EQ(spool.Entries().count("upload011.txt"), 1u);
}

TEST(FormUploadStart, NeverFollowsALinkInTheSpoolFolder) {
  TempSpoolDir spool;
  const std::string target = spool.m_path + "/target";
  // The link's target does not exist, so a spool file opened through the link would create
  // "target" and fill it.
  ASSERT_EQ(symlink(target.c_str(), (spool.m_path + "/upload01.txt").c_str()), 0);
  FakeRequest request("POST", kMultipart, TwoPartBody());
  std::set<std::string> seen;
  request.m_onRead = [&] { seen = spool.Entries(); };
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 0);
  EXPECT_EQ(upload.GetItemCount(), 2);
  EXPECT_EQ(seen, (std::set<std::string>{"upload01.txt", "upload02.txt"}));
  EXPECT_EQ(ReadFileText(target), "<missing>");  // the dangling link was passed over, not filled
}

TEST(FormUploadStart, EndsWithoutReadingWhenTheSpoolFolderIsUnusable) {
  TempSpoolDir spool;
  // Set after TempSpoolDir is built, so that Start sees a folder that does not exist.
  setenv("ZEMRA_SPOOL_DIR", (spool.m_path + "/missing").c_str(), 1);
  FakeRequest request("POST", kMultipart, TwoPartBody());
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 1);
  // A POST with a body counts as an upload even when spooling fails, which tells this outcome from
  // a request that had nothing to upload.
  EXPECT_FALSE(upload.NoUpload());
  EXPECT_EQ(upload.GetItemCount(), 0);
  // The spool file is made before the first read, so a failure there leaves the request body
  // unread.
  EXPECT_TRUE(request.m_asked.empty());
}

TEST(FormUploadStart, AFailedReadLeavesTheChunksSoFar) {
  TempSpoolDir spool;
  FakeRequest request("POST", kMultipart, std::string(250000, 'b'));
  // Reads count from 0: the first delivers 100000 bytes and the second fails, so exactly one chunk
  // is in the file.
  request.m_failAtRead = 1;
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 1);
  EXPECT_FALSE(upload.NoUpload());
  EXPECT_EQ(upload.GetItemCount(), 0);
  EXPECT_EQ(ReadFileText(spool.m_path + "/upload01.txt"), std::string(100000, 'b'));
}

TEST(FormUploadStart, ARequestScopedSpoolFileGoesWhateverEndsTheCall) {
  // A read that fails at once (a client that sent its headers only), one part way, and a body that
  // ends before its byte count: each failure leaves the spool folder as it was.
  for (long failAt : {0L, 1L, -1L}) {
    TempSpoolDir spool;
    // This takes the first name, so the request spools to upload02.txt; the cleanup must remove
    // that file and leave this one.
    spool.Put("upload01.txt", "someone else's");
    FakeRequest request("POST", kMultipart, std::string(250000, 'b'));
    request.m_vars[FormUpload::kSpoolScopeVariable] = "request";
    request.m_failAtRead = failAt;
    // No read is set to fail in this case. The request announces 251000 bytes but holds 250000, so
    // the data runs out first.
    if (failAt < 0) request.m_total += 1000;
    FormUpload upload;
    EXPECT_EQ(upload.Start(request), 1) << failAt;
    EXPECT_EQ(spool.Entries(), std::set<std::string>{"upload01.txt"}) << failAt;
  }
}

TEST(FormUploadStart, FailsWhenTheByteCountCannotBeHad) {
  TempSpoolDir spool;
  FakeRequest request("POST", kMultipart, TwoPartBody());
  request.m_totalWorks = false;
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 1);
  EXPECT_EQ(upload.GetItemCount(), 0);
  // A failed Start without the scope variable would leave its spool file, so an empty folder means
  // that none was made before the count was asked for.
  EXPECT_TRUE(spool.Entries().empty());
}

TEST(FormUploadStart, ReadsInChunksOfAtMostOneHundredThousand) {
  const struct {
    size_t size;
    // The sizes asked for, in order: 100001 bytes take one full chunk and then a read of 1.
    std::vector<long> reads;
  } cases[] = {
      {1, {1}},
      {100000, {100000}},
      {100001, {100000, 1}},
      {250000, {100000, 100000, 50000}},
  };
  for (const auto& c : cases) {
    TempSpoolDir spool;
    // Padding, then as much of a real form as fits; the bytes read back must equal those sent.
    std::string body = TwoPartBody();
    // For size 1 there is no padding and the body is the form's first byte; for the large sizes
    // the whole form sits at the end, behind the padding.
    body = std::string(c.size - std::min(c.size, body.size()), 'p') + body.substr(0, std::min(c.size, body.size()));
    FakeRequest request("POST", kMultipart, body);
    FormUpload upload;
    EXPECT_EQ(upload.Start(request), 0) << c.size;
    EXPECT_EQ(request.m_asked, c.reads) << c.size;
    // Fatal on purpose: the next line reads c.size bytes from the buffer and would run past the
    // end of a shorter one.
    ASSERT_EQ(upload.BodyLength(), c.size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(upload.BodyBuffer()), c.size), body) << c.size;
  }
}

TEST(FormUploadStart, KeepsTheWholeBodyWhenReadsComeShort) {
  TempSpoolDir spool;
  const std::string body = std::string(150000, 'p') + TwoPartBody();
  FakeRequest request("POST", kMultipart, body);
  // Each read delivers at most 30000 bytes even when 100000 are asked for. Counting the bytes
  // asked for instead of those received would lose 70000 in the first chunk alone, and the form at
  // the end with them.
  request.m_maxPerRead = 30000;
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 0);
  ASSERT_EQ(upload.BodyLength(), body.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(upload.BodyBuffer()), body.size()), body);
  EXPECT_EQ(upload.GetItemCount(), 2);
}

TEST(FormUploadStart, NeverSpoolsMoreThanAReadWasAskedFor) {
  TempSpoolDir spool;
  const std::string body = TwoPartBody();
  FakeRequest request("POST", kMultipart, body + "trailing bytes the client never counted");
  // The announced count covers only the form, though more text follows it in the source.
  request.m_total = static_cast<long>(body.size());
  request.m_extra = 7;
  FormUpload upload;
  EXPECT_EQ(upload.Start(request), 0);
  EXPECT_EQ(request.m_asked, std::vector<long>{request.m_total});
  // The length must be the announced count, with none of the surplus bytes in the buffer.
  ASSERT_EQ(upload.BodyLength(), body.size());
  EXPECT_EQ(upload.GetItemCount(), 2);
}

TEST(FormUploadEnd, ReleasesTheBodyAndTheItems) {
  TempSpoolDir spool;
  FakeRequest request("POST", kMultipart, TwoPartBody());
  FormUpload upload;
  ASSERT_EQ(upload.Start(request), 0);
  upload.End();
  // With the items gone, queries fall back to their not-found answers, as on an object that was
  // never started.
  EXPECT_EQ(upload.GetItemCount(), 0);
  EXPECT_EQ(upload.BodyBuffer(), nullptr);
  EXPECT_FALSE(upload.GetValue("a"));
  upload.End();  // twice is harmless
}

}  // namespace

}  // namespace zemra::upload
