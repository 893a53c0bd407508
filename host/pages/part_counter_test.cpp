// The part count of a streamed body: the same count however the body is cut into pieces, delimiters
// in either letter case, and the boundary read from the Content-Type by name (or as the upload
// component reads it when the parameter is missing).
#include "host/pages/part_counter.h"

#include <gtest/gtest.h>

namespace zemra::host::pages {

namespace {

TEST(PartCounter, CountsTheSameHoweverTheBodyIsCut) {
  const std::string part = "--AaB03x\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n--AaB03 not one\r\n";
  const std::string body = part + part + "--aab03X\r\n\r\n\r\nx\r\n--AAB03X--\r\n";
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    for (size_t second = cut; second <= body.size(); second += 7) {
      PartCounter counter("AaB03x");
      counter.Add(body.data(), cut);
      counter.Add(body.data() + cut, second - cut);
      EXPECT_EQ(counter.Add(body.data() + second, body.size() - second), 3u) << cut << " " << second;
    }
  }
  PartCounter byteWise("AaB03x");
  uint64_t parts = 0;
  for (char c : body) parts = byteWise.Add(&c, 1);
  EXPECT_EQ(parts, 3u);
}

TEST(PartCounter, DoesNotCountOverlappingDelimiters) {
  PartCounter counter("--");  // the delimiter is "----"
  EXPECT_EQ(counter.Add("----------", 10), 1u);  // two whole delimiters and a rest: one part
}

TEST(BoundaryOf, ReadsTheParameterByName) {
  const struct {
    const char* contentType;
    const char* boundary;
  } cases[] = {
      {"multipart/form-data; boundary=AaB03x", "AaB03x"},
      {"multipart/form-data; charset=utf-8; BOUNDARY=\"a b;c\"", "a b;c"},
      {"multipart/form-data;boundary=x; charset=utf-8", "x"},
      // Without the parameter, the component's own reading.
      {"multipart/form-data; charset=utf-8", "utf-8"},
      {"text/plain", "text/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(BoundaryOf(c.contentType), c.boundary) << c.contentType;
}

}  // namespace

}  // namespace zemra::host::pages
