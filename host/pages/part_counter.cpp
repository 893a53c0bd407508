// The part count. The bytes are compared in lower case, the way the upload component matches its
// delimiter; matches do not overlap, and the tail kept between pieces is shorter than one delimiter.
#include "host/pages/part_counter.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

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

PartCounter::PartCounter(const std::string& boundary) : m_pattern("--" + boundary) {
  std::transform(m_pattern.begin(), m_pattern.end(), m_pattern.begin(), Lower);
}

uint64_t PartCounter::Add(const char* data, size_t length) {
  const size_t kept = m_window.size();
  m_window.resize(kept + length);
  std::transform(data, data + length, m_window.begin() + static_cast<long>(kept), Lower);
  size_t from = 0;
  while (const void* hit = memmem(m_window.data() + from, m_window.size() - from, m_pattern.data(), m_pattern.size())) {
    ++m_delimiters;
    from = static_cast<size_t>(static_cast<const char*>(hit) - m_window.data()) + m_pattern.size();
  }
  const size_t tail = std::max(from, m_window.size() - std::min(m_window.size(), m_pattern.size() - 1));
  m_window.erase(0, tail);
  return m_delimiters == 0 ? 0 : m_delimiters - 1;
}
