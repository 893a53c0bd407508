// The part count of a streamed body: the same count however the body is cut into pieces, delimiters
// in either letter case, the boundary read as the upload component reads it (every way of writing
// the parameter), and the bound on a part's header block.
#include "host/pages/part_counter.h"

#include <gtest/gtest.h>

namespace zemra::host::pages {

namespace {

const char kType[] = "multipart/form-data; boundary=AaB03x";
constexpr uint64_t kNoHeaderBound = UINT64_MAX - 8;

TEST(PartCounter, CountsTheSameHoweverTheBodyIsCut) {
  const std::string part = "--AaB03x\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n--AaB03 not one\r\n";
  const std::string body = part + part + "--aab03X\r\n\r\n\r\nx\r\n--AAB03X--\r\n";
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    for (size_t second = cut; second <= body.size(); second += 7) {
      PartCounter counter(kType, 60);
      counter.Add(body.data(), cut);
      counter.Add(body.data() + cut, second - cut);
      EXPECT_EQ(counter.Add(body.data() + second, body.size() - second), 3u) << cut << " " << second;
      EXPECT_FALSE(counter.HeaderTooLong()) << cut << " " << second;
    }
  }
  PartCounter byteWise(kType, 60);
  uint64_t parts = 0;
  for (char c : body) parts = byteWise.Add(&c, 1);
  EXPECT_EQ(parts, 3u);
}

TEST(PartCounter, DoesNotCountOverlappingDelimiters) {
  PartCounter counter("multipart/form-data; boundary=--", kNoHeaderBound);  // the delimiter is "----"
  EXPECT_EQ(counter.Add("----------", 10), 1u);  // two whole delimiters and a rest: one part
}

TEST(PartCounter, ReadsTheBoundaryAsTheComponentDoes) {
  const std::string body = "--XYZ\r\n\r\na\r\n--XYZ\r\n\r\nb\r\n--XYZ--\r\n";
  const struct {
    const char* contentType;
    uint64_t parts;
  } cases[] = {
      {"multipart/form-data; boundary=XYZ", 2},
      {"multipart/form-data; boundary = XYZ", 2},
      {"multipart/form-data; BOUNDARY=\"XYZ\"", 2},
      {"multipart/form-data;boundary=XYZ; charset=utf-8", 2},
      // A quoted parameter before it that holds the text "boundary=".
      {"multipart/form-data; note=\"x; boundary=Q\"; boundary=XYZ", 2},
      {"multipart/form-data; note=\"x\\\"; boundary=Q\"; boundary=XYZ", 2},
      // No boundary, or an empty one: the component finds no parts.
      {"multipart/form-data; charset=utf-8", 0},
      {"multipart/form-data; boundary=", 0},
  };
  for (const auto& c : cases) {
    PartCounter counter(c.contentType, kNoHeaderBound);
    EXPECT_EQ(counter.Add(body.data(), body.size()), c.parts) << c.contentType;
  }
}

TEST(PartCounter, BoundsEachPartsHeaderBlock) {
  const std::string header = "\r\nContent-Disposition: form-data; name=\"a\"";  // 42 bytes before the blank line
  const std::string body = "--AaB03x" + header + "\r\n\r\n" + std::string(1000, 'v') + "\r\n--AaB03x--\r\n";
  for (uint64_t bound : {41, 42}) {
    for (size_t piece : {size_t(1), size_t(5), body.size()}) {
      PartCounter counter(kType, bound);
      for (size_t at = 0; at < body.size(); at += piece)
        counter.Add(body.data() + at, std::min(piece, body.size() - at));
      EXPECT_EQ(counter.HeaderTooLong(), bound == 41) << bound << " " << piece;
    }
  }
  // Without a blank line, the header block runs on to the next delimiter.
  PartCounter endless(kType, 100);
  endless.Add("--AaB03x\r\n", 10);
  for (int i = 0; i < 20; ++i) endless.Add("0123456789", 10);
  EXPECT_TRUE(endless.HeaderTooLong());
}

}  // namespace

}  // namespace zemra::host::pages
