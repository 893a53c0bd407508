// The part count. The bytes are compared in lower case, the way the upload component matches its
// delimiter; the tail kept between pieces is shorter than one delimiter, and a header block is
// measured byte by byte only up to its blank line, so content costs one fast search.
#include "host/pages/part_counter.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/mime/delimiter.h"

namespace zemra::host::pages {

PartCounter::PartCounter(const std::string& contentType, uint64_t maxHeaderBytes)
    : m_delimiter(mime::BuildDelimiter(contentType)), m_maxHeaderBytes(maxHeaderBytes) {}

void PartCounter::Between(const char* bytes, size_t length) {
  static const char kBlankLine[] = "\r\n\r\n";
  for (size_t i = 0; i < length && m_inHeader; ++i) {
    ++m_headerBytes;
    if (bytes[i] == kBlankLine[m_blankMatched]) {
      ++m_blankMatched;
    } else {
      m_blankMatched = bytes[i] == '\r' ? 1 : 0;
    }
    if (m_blankMatched == 4) {
      m_inHeader = false;
    } else if (m_headerBytes >= m_maxHeaderBytes + 4) {
      // The blank line can no longer start within the bound.
      m_headerTooLong = true;
      m_inHeader = false;
    }
  }
}

uint64_t PartCounter::Add(const char* data, size_t length) {
  const size_t n = m_delimiter.size();
  if (n == 0) return 0;
  m_pending.append(data, length);
  const char* bytes = m_pending.data();
  const size_t size = m_pending.size();
  size_t done = 0, at = 0;
  while (at + n <= size) {
    // The library's memmem finds each "--" fast; the rest of the delimiter is compared in either case.
    const void* hit = memmem(bytes + at, size - at, "--", 2);
    if (hit == nullptr) break;
    const size_t p = static_cast<size_t>(static_cast<const char*>(hit) - bytes);
    if (p + n > size) break;
    if (strncasecmp(bytes + p + 2, m_delimiter.c_str() + 2, n - 2) != 0) {
      at = p + 1;
      continue;
    }
    Between(bytes + done, p - done);
    ++m_delimiters;
    m_inHeader = true;
    m_headerBytes = 0;
    m_blankMatched = 0;
    at = done = p + n;
  }
  // What could still begin a delimiter waits for the next piece.
  const size_t keep = std::max(done, size - std::min(size, n - 1));
  Between(bytes + done, keep - done);
  m_pending.erase(0, keep);
  return m_delimiters == 0 ? 0 : m_delimiters - 1;
}

}  // namespace zemra::host::pages
