// The mapped or in-memory body: what both platforms share. Mapping the spool file, giving its pages
// back and unmapping it are the platform's (body_bytes_linux.cpp, body_bytes_windows.cpp).
#include "upload/body_bytes.h"

#include <utility>

namespace zemra::upload {

BodyBytes::BodyBytes(BodyBytes&& other) noexcept { *this = std::move(other); }

BodyBytes& BodyBytes::operator=(BodyBytes&& other) noexcept {
  if (this != &other) {
    Reset();
    m_data = std::exchange(other.m_data, nullptr);
    m_length = std::exchange(other.m_length, 0);
    m_memory = std::move(other.m_memory);
    m_mapped = std::exchange(other.m_mapped, false);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

BodyBytes::~BodyBytes() { Reset(); }

BodyBytes BodyBytes::FromMemory(std::unique_ptr<unsigned char[]> bytes, size_t length) {
  BodyBytes body;
  body.m_memory = std::move(bytes);
  body.m_data = body.m_memory.get();
  body.m_length = body.m_data == nullptr ? 0 : length;
  return body;
}

bool BodyBytes::MapFile(int fd, size_t length) {
  Reset();
  if (length == 0) return true;
  if (!MapView(fd, length)) return false;
  m_length = length;
  m_mapped = true;
  return true;
}

void BodyBytes::Reset() {
  if (m_mapped) UnmapView();
  m_memory.reset();
  m_data = nullptr;
  m_length = 0;
  m_mapped = false;
  m_fd = -1;
}

}  // namespace zemra::upload
