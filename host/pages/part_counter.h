// Counting the parts of a multipart body while it streams past, and measuring each part's header
// block, so that the page host can refuse a body of too many parts or of an oversized part header
// before any page has to hold one item per part or copy a header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zemra::host::pages {

// Counts the delimiter lines of a body fed in pieces: the delimiter that the upload component's scan
// splits at (zemra::mime::BuildDelimiter), its letters in either case, matches not overlapping.
class PartCounter {
 public:
  // Counts the parts of a body sent as `contentType`; without a boundary there are none. A part's
  // header block may hold `maxHeaderBytes` bytes.
  PartCounter(const std::string& contentType, uint64_t maxHeaderBytes);
  // Feeds the next bytes of the body; returns the parts seen so far (delimiters less the closing one).
  uint64_t Add(const char* data, size_t length);
  // True once a part's header block (from its delimiter up to the blank line that ends it, or up to
  // the next delimiter when no blank line comes) has held more than maxHeaderBytes bytes.
  bool HeaderTooLong() const { return m_headerTooLong; }

 private:
  // Bytes between two delimiters (or after the last one), in body order.
  void Between(const char* bytes, size_t length);

  std::string m_delimiter;  // "--" + boundary; its letters match in either case, as the scan's do
  uint64_t m_maxHeaderBytes;
  std::string m_pending;    // the bytes not yet looked at, and the tail that may begin a delimiter
  uint64_t m_delimiters = 0;
  bool m_inHeader = false;  // between a delimiter and the blank line after it
  uint64_t m_headerBytes = 0;
  int m_blankMatched = 0;   // bytes of "\r\n\r\n" matched at the end of the header so far
  bool m_headerTooLong = false;
};

}  // namespace zemra::host::pages
