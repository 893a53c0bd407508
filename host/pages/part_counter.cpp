// The part count. The bytes are compared in lower case, the way the upload component matches its
// delimiter; matches do not overlap, and the tail kept between pieces is shorter than one delimiter.
#include "host/pages/part_counter.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace zemra::host::pages {

std::string BoundaryOf(const std::string& contentType) {
  size_t at = 0;
  while ((at = contentType.find(';', at)) != std::string::npos) {
    ++at;
    const size_t name = contentType.find_first_not_of(" \t", at);
    if (name == std::string::npos) break;
    if (strncasecmp(contentType.c_str() + name, "boundary=", 9) != 0) continue;
    const size_t value = name + 9;
    if (value < contentType.size() && contentType[value] == '"') {
      const size_t close = contentType.find('"', value + 1);
      return contentType.substr(value + 1, close == std::string::npos ? std::string::npos : close - value - 1);
    }
    const size_t end = contentType.find_first_of("; \t", value);
    return contentType.substr(value, end == std::string::npos ? std::string::npos : end - value);
  }
  const size_t equals = contentType.find('=');
  return equals == std::string::npos ? contentType : contentType.substr(equals + 1);
}

PartCounter::PartCounter(const std::string& boundary) : m_pattern("--" + boundary) {}

size_t PartCounter::CountIn(const unsigned char* bytes, size_t length) {
  // The library's memmem finds each "--" fast; the rest of the delimiter is compared in either case.
  const size_t n = m_pattern.size();
  size_t end = 0, at = 0;
  while (at + n <= length) {
    const void* hit = memmem(bytes + at, length - at, "--", 2);
    if (hit == nullptr) break;
    const size_t p = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
    if (p + n > length) break;
    if (strncasecmp(reinterpret_cast<const char*>(bytes) + p + 2, m_pattern.c_str() + 2, n - 2) == 0) {
      ++m_delimiters;
      at = end = p + n;
    } else {
      at = p + 1;
    }
  }
  return end;
}

uint64_t PartCounter::Add(const char* data, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const size_t keep = m_pattern.size() - 1;
  if (m_window.size() + length < 2 * m_pattern.size()) {
    // A small piece: search the kept tail and the piece together.
    m_window.append(data, length);
    const size_t end = CountIn(reinterpret_cast<const unsigned char*>(m_window.data()), m_window.size());
    m_window.erase(0, std::max(end, m_window.size() - std::min(m_window.size(), keep)));
    return m_delimiters == 0 ? 0 : m_delimiters - 1;
  }
  // A delimiter that starts in the kept tail ends in this piece: look at the seam first.
  size_t from = 0;
  if (!m_window.empty()) {
    std::string seam = m_window;
    seam.append(data, std::min(length, keep));
    const auto* s = reinterpret_cast<const unsigned char*>(seam.data());
    const uint64_t before = m_delimiters;
    const size_t end = CountIn(s, seam.size());
    // Only a delimiter that starts in the tail counts here (the seam holds at most one, as the tail
    // is shorter than a delimiter); one wholly in the piece is counted with the piece.
    if (m_delimiters > before) {
      if (end - m_pattern.size() < m_window.size()) {
        from = end - m_window.size();
        m_delimiters = before + 1;
      } else {
        m_delimiters = before;
      }
    }
  }
  // The piece itself, searched in place with the fast search.
  const size_t end = from + CountIn(bytes + from, length - from);
  const size_t tail = std::max(end, length - keep);
  m_window.assign(data + tail, length - tail);
  return m_delimiters == 0 ? 0 : m_delimiters - 1;
}

}  // namespace zemra::host::pages
