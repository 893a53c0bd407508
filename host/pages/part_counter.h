// Counting the parts of a multipart body while it streams past, so that the page host can refuse a
// body of too many parts before any page has to hold one item per part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zemra::host::pages {

// Returns the boundary parameter of a multipart Content-Type (by name, in any letter case, quoted or
// not); without one, what the upload component then takes as the boundary (everything after the
// first "=", or the whole text), so that the count bounds whatever the component's scan would make.
std::string BoundaryOf(const std::string& contentType);

// Counts the delimiter lines ("--" and the boundary, letters in either case) of a body fed in pieces.
class PartCounter {
 public:
  explicit PartCounter(const std::string& boundary);
  // Feeds the next bytes of the body; returns the parts seen so far (delimiters less the closing one).
  uint64_t Add(const char* data, size_t length);

 private:
  // Counts the delimiters in `bytes`, none overlapping; returns where the last one ended (0: none).
  size_t CountIn(const unsigned char* bytes, size_t length);

  std::string m_pattern;         // "--" + boundary; its letters match in either case, as the scan's do
  std::string m_window;          // the unmatched tail of the bytes so far (shorter than a delimiter)
  uint64_t m_delimiters = 0;
};

}  // namespace zemra::host::pages
