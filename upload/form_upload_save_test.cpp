// The queries and saving methods after a real Start: answers for files, plain values and missing
// names, the name matching, and what each saving method writes and returns.
#include "upload/form_upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "upload/upload_test_support.h"

namespace zemra::upload {

namespace {

using Text = std::optional<std::string>;

// A started upload over `body` (delimiter --XYZ) whose spool folder doubles as a place to save into.
class StartedUpload : public ::testing::Test {
 protected:
  // The request is a local that is gone when this returns, so later queries and saves are answered
  // from what m_upload itself holds. A failed ASSERT_EQ leaves only this helper; the calling test
  // would run on with an upload that did not start.
  void StartWith(const std::string& body) {
    FakeRequest request("POST", "multipart/form-data; boundary=XYZ", body);
    ASSERT_EQ(m_upload.Start(request), 0);
  }
  std::string In(const std::string& name) const { return m_folder.m_path + "/" + name; }

  // A successful Start leaves no spool file behind, so Entries() lists only what a test put or
  // saved here.
  TempSpoolDir m_folder;
  FormUpload m_upload;
};

// The sent name goes into the header as it stands, folders included. The part does not close the
// body, so callers append "--XYZ--\r\n" after the last one.
std::string FilePart(const std::string& field, const std::string& sentName, const std::string& content) {
  return Part("--XYZ", "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + sentName + "\"",
              content);
}

TEST_F(StartedUpload, AnswersQueriesOnTheTwoPartExample) {
  StartWith(TwoPartBody());
  EXPECT_EQ(m_upload.GetItemCount(), 2);
  // The value keeps its final CR LF, while the size 8 of "f" below counts just the letters of
  // FILEDATA.
  EXPECT_EQ(m_upload.GetValue("a"), Text("hello\r\n"));
  // GetValue accepts only plain values and the file queries only files, so asking the wrong kind
  // gives the same none as a missing name.
  EXPECT_EQ(m_upload.GetValue("f"), Text());
  EXPECT_EQ(m_upload.GetFileName("F"), Text("x.txt"));
  EXPECT_EQ(m_upload.GetFileName("a"), Text());
  EXPECT_EQ(m_upload.GetFileType("f"), Text("txt"));
  EXPECT_EQ(m_upload.GetFileSize("f"), 8);
  EXPECT_EQ(m_upload.GetFileSize("a"), -1);
  EXPECT_EQ(m_upload.GetContentType("f"), Text(" text"));
  EXPECT_EQ(m_upload.GetContentType("a"), Text());
  EXPECT_EQ(m_upload.GetContentSubType("f"), Text("plain"));
  // Empty text and none differ here: "f" is a file that named no encoding, "a" is not a file at
  // all.
  EXPECT_EQ(m_upload.GetEncType("f"), Text(""));
  EXPECT_EQ(m_upload.GetEncType("a"), Text());
  // The charset is looked up for either kind of item, so the plain value gets the default too.
  // Scripts receive this exact spelling.
  EXPECT_EQ(m_upload.GetCharSet("a"), Text("Us_Ascci"));
  EXPECT_EQ(m_upload.GetCharSet("f"), Text("Us_Ascci"));
  EXPECT_EQ(m_upload.GetFilePath("f"), Text());
  EXPECT_EQ(m_upload.GetValue(" a "), Text("hello\r\n"));  // blanks at the ends and case do not count
  EXPECT_EQ(m_upload.GetValue("\tA\r\n"), Text("hello\r\n"));
  // "a b" must not match "a": blanks are dropped at the ends of a name, not inside it.
  for (const std::string missing : {"b", "", "a b"}) {
    EXPECT_EQ(m_upload.GetValue(missing), Text()) << missing;
    EXPECT_EQ(m_upload.GetCharSet(missing), Text()) << missing;
    EXPECT_EQ(m_upload.GetFileSize(missing), -1) << missing;
    EXPECT_EQ(m_upload.GetFileType(missing), Text()) << missing;
  }
}

TEST_F(StartedUpload, GivesFileTypesAndValuesAsText) {
  // The explicit length 5 carries the zero byte into the body; built from the bare literal, the
  // string would stop at "ab" and the last check would prove nothing.
  StartWith(FilePart("t1", "archive.tar.gz", "x") + FilePart("t2", "README", "x") + FilePart("t3", "name.", "x") +
            Part("--XYZ", "Content-Disposition: form-data; name=\"z\"", std::string("ab\0cd", 5)) + "--XYZ--\r\n");
  // The last dot decides: in "archive.tar.gz" it is at index 11, so the type is the text from
  // index 12. In "name." nothing follows the dot, which gives an empty text, not none.
  EXPECT_EQ(m_upload.GetFileType("t1"), Text("gz"));
  EXPECT_EQ(m_upload.GetFileType("t2"), Text("README"));
  EXPECT_EQ(m_upload.GetFileType("t3"), Text(""));
  EXPECT_EQ(m_upload.GetValue("z"), Text("ab"));  // a value reads as text up to its first zero byte
}

TEST_F(StartedUpload, SaveFileAsWritesAndOverwrites) {
  StartWith(TwoPartBody());
  const std::string path = In("saved.bin");
  EXPECT_EQ(m_upload.SaveFileAs("f", path), 1);
  EXPECT_EQ(ReadFileText(path), "FILEDATA");
  // The old content is longer than the upload on purpose: a save that did not truncate would leave
  // its tail behind FILEDATA.
  m_folder.Put("saved.bin", "something much longer than the file");
  EXPECT_EQ(m_upload.SaveFileAs("f", path), 1);
  EXPECT_EQ(ReadFileText(path), "FILEDATA");
  // Different content again, so that an untouched file can be told from one rewritten with the
  // same bytes.
  m_folder.Put("saved.bin", "keep");
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("f", path), 2);
  EXPECT_EQ(ReadFileText(path), "keep");
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("nobody", path), 2);  // tested before the lookup
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("f", In("fresh.bin")), 1);
  EXPECT_EQ(ReadFileText(In("fresh.bin")), "FILEDATA");
}

TEST_F(StartedUpload, SavesNothingForPlainValuesOrMissingNames) {
  StartWith(TwoPartBody());
  EXPECT_EQ(m_upload.SaveFileAs("a", In("plain")), 0);
  EXPECT_EQ(m_upload.SaveFileAs("nobody", In("plain")), 0);
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("a", In("plain")), 0);
  EXPECT_EQ(m_upload.SaveFileIn("a", m_folder.m_path), 0);
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("nobody", m_folder.m_path), 0);
  // With a file named like the item in place, a test for existence before the lookup would give 2.
  // CheckAndSaveFileIn needs the item's file name to build its target, so it looks up first,
  // unlike CheckAndSaveFileAs.
  m_folder.Put("a");
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("a", m_folder.m_path), 0);  // a plain value, whatever is there
  // The exact listing also shows that the refused saves left no empty file "plain".
  EXPECT_EQ(m_folder.Entries(), std::set<std::string>{"a"});
}

TEST_F(StartedUpload, SaveFileInLandsDirectlyInTheFolder) {
  StartWith(TwoPartBody() + FilePart("d", "dir/a.txt", "AAA") + FilePart("up", "../../up.txt", "UP") +
            FilePart("dots", "..", "D") + "--XYZ--\r\n");
  EXPECT_EQ(m_upload.SaveFileIn("f", m_folder.m_path), 1);
  EXPECT_EQ(ReadFileText(In("x.txt")), "FILEDATA");
  EXPECT_EQ(m_upload.SaveFileIn("f", m_folder.m_path + "/"), 1);  // "//" names the same file
  // The query still shows the "/" part of the sent name; it is dropped only when the name is
  // joined to a folder for saving.
  EXPECT_EQ(m_upload.GetFileName("d"), Text("dir/a.txt"));
  EXPECT_EQ(m_upload.SaveFileIn("d", m_folder.m_path), 1);
  EXPECT_EQ(ReadFileText(In("a.txt")), "AAA");
  EXPECT_EQ(m_upload.SaveFileIn("up", m_folder.m_path + "/x.txt"), 0);  // not a folder
  const std::string sub = In("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  EXPECT_EQ(m_upload.SaveFileIn("up", sub), 1);
  EXPECT_EQ(ReadFileText(sub + "/up.txt"), "UP");
  // A name of just ".." yields no file inside the folder, so the save answers 0.
  EXPECT_EQ(m_upload.SaveFileIn("dots", sub), 0);
  // No "dir" folder was made, and no up.txt landed beside "sub".
  EXPECT_EQ(m_folder.Entries(), (std::set<std::string>{"a.txt", "sub", "x.txt"}));
}

TEST_F(StartedUpload, CheckAndSaveFileInTestsTheJoinedPath) {
  StartWith(TwoPartBody());
  m_folder.Put("x.txt", "old");
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("f", m_folder.m_path), 2);
  EXPECT_EQ(ReadFileText(In("x.txt")), "old");
  // Freeing the name is the only change, and it turns the same call's answer from 2 to 1.
  ASSERT_EQ(unlink(In("x.txt").c_str()), 0);
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("f", m_folder.m_path), 1);
  EXPECT_EQ(ReadFileText(In("x.txt")), "FILEDATA");
  // Nothing exists at the joined path, so the answer is not 2; creating the file then fails
  // because folders are not made on the way.
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("f", In("missing-folder")), 0);
}

TEST_F(StartedUpload, SavesAnEmptyFileAndReportsFailedWrites) {
  StartWith(FilePart("e", "empty.txt", "") + FilePart("f", "f.txt", "FILEDATA") + "--XYZ--\r\n");
  EXPECT_EQ(m_upload.GetFileSize("e"), 0);
  // An empty file is still created: ReadFileText gives "<missing>" for an absent file, so the
  // empty text below proves that it is there.
  EXPECT_EQ(m_upload.SaveFileAs("e", In("e")), 1);
  EXPECT_EQ(ReadFileText(In("e")), "");
  EXPECT_EQ(m_upload.SaveFileAs("f", In("no/such/folder")), 0);
  struct stat info {};
  // On Linux /dev/full can be opened but refuses every write for lack of space; the check is
  // skipped where the device does not exist.
  if (stat("/dev/full", &info) == 0) {
    EXPECT_EQ(m_upload.SaveFileAs("f", "/dev/full"), 0);  // a full disk is not a success
  }
}

TEST_F(StartedUpload, OfSavesRacingForOneNameExactlyOneWins) {
  // Many uploads of different content, all saved under one name at the same moment: one save reports
  // 1 and the file holds its bytes whole; every other one reports 2.
  constexpr int kSavers = 16;
  std::vector<std::unique_ptr<FormUpload>> uploads;
  for (int i = 0; i < kSavers; ++i) {
    // Each upload is 200000 copies of its own letter, 'a' to 'p', so a file mixed from two savers
    // would equal none of them.
    FakeRequest request("POST", "multipart/form-data; boundary=XYZ",
                        FilePart("f", "same.bin", std::string(200000, static_cast<char>('a' + i))) + "--XYZ--\r\n");
    uploads.push_back(std::make_unique<FormUpload>());
    ASSERT_EQ(uploads.back()->Start(request), 0);
  }
  // Both checking methods get a round of their own. The name is freed first, or the second round
  // would find the first winner's file and have no winner.
  for (const bool inFolder : {true, false}) {
    ::unlink(In("same.bin").c_str());
    // Threads wait here until all are running. Otherwise an early one could finish before the
    // others start, and they would report 2 from the plain existence test without ever racing to
    // create the file.
    std::atomic<int> ready{0};
    // The start value -1 is no valid answer, so a slot left unwritten fails the check below.
    std::vector<int> results(kSavers, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSavers; ++i) {
      // The index is captured by value because the loop goes on changing it; the rest may be
      // captured by reference since the threads are joined within the round.
      threads.emplace_back([&, i] {
        ++ready;
        while (ready < kSavers) std::this_thread::yield();
        // Each thread writes only its own slot, so the vector needs no lock, and it is read after
        // the joins.
        results[static_cast<size_t>(i)] = inFolder ? uploads[static_cast<size_t>(i)]->CheckAndSaveFileIn("f", m_folder.m_path)
                                                   : uploads[static_cast<size_t>(i)]->CheckAndSaveFileAs("f", In("same.bin"));
      });
    }
    for (std::thread& t : threads) t.join();
    int winners = 0;
    for (int i = 0; i < kSavers; ++i) {
      // A loser must report 2; a 0 would pass off the lost race as a failed write.
      EXPECT_TRUE(results[static_cast<size_t>(i)] == 1 || results[static_cast<size_t>(i)] == 2) << results[static_cast<size_t>(i)];
      if (results[static_cast<size_t>(i)] == 1) {
        ++winners;
        // EXPECT_TRUE on the comparison keeps two 200000-byte texts out of a failure message.
        EXPECT_TRUE(ReadFileText(In("same.bin")) == std::string(200000, static_cast<char>('a' + i)));
      }
    }
    EXPECT_EQ(winners, 1) << (inFolder ? "CheckAndSaveFileIn" : "CheckAndSaveFileAs");
  }
}

TEST_F(StartedUpload, NeverWritesThroughALinkInTheTargetFolder) {
  StartWith(TwoPartBody());
  TempSpoolDir outside;
  const std::string target = outside.m_path + "/victim.txt";
  // An existence test that followed the link would find nothing here and call the name free, so
  // the 2 below shows that the link itself is what counts.
  ASSERT_EQ(symlink(target.c_str(), In("x.txt").c_str()), 0);  // dangling: victim.txt does not exist
  EXPECT_EQ(m_upload.CheckAndSaveFileIn("f", m_folder.m_path), 2);  // a link counts as an existing file
  EXPECT_EQ(m_upload.CheckAndSaveFileAs("f", In("x.txt")), 2);
  EXPECT_EQ(m_upload.SaveFileIn("f", m_folder.m_path), 0);  // the overwriting saves fail on it
  EXPECT_EQ(m_upload.SaveFileAs("f", In("x.txt")), 0);
  EXPECT_EQ(ReadFileText(target), "<missing>");
  outside.Put("victim.txt", "keep");  // a link to an existing file is no different
  EXPECT_EQ(m_upload.SaveFileAs("f", In("x.txt")), 0);
  EXPECT_EQ(ReadFileText(target), "keep");
}

TEST(FormUploadQueries, GiveNotFoundAnswersWithoutAnUpload) {
  FormUpload upload;
  EXPECT_EQ(upload.GetItemCount(), 0);
  EXPECT_EQ(upload.GetValue("a"), Text());
  EXPECT_EQ(upload.GetCharSet("a"), Text());
  EXPECT_EQ(upload.GetFileSize("a"), -1);
  // The lookup fails before the path is used, so the 0 does not depend on the folder being absent.
  EXPECT_EQ(upload.SaveFileAs("a", "/nonexistent/x"), 0);
  // /tmp being there makes no difference: without an item there is no target whose existence could
  // give 2.
  EXPECT_EQ(upload.CheckAndSaveFileIn("a", "/tmp"), 0);
}

}  // namespace

}  // namespace zemra::upload
