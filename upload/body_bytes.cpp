// The mapped or in-memory body. A private read-only mapping of the spool file: the scan and the saves
// read the page cache in place, and dropping the pages again never loses a byte.
#include "upload/body_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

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
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, copy, 0);
  if (at == MAP_FAILED) {
    ::close(copy);
    return false;
  }
  ::madvise(at, length, MADV_SEQUENTIAL);
  m_data = static_cast<const unsigned char*>(at);
  m_length = length;
  m_mapped = true;
  m_fd = copy;
  return true;
}

void BodyBytes::ReleasePages() const {
  if (m_mapped) ::madvise(const_cast<unsigned char*>(m_data), m_length, MADV_DONTNEED);
}

void BodyBytes::Reset() {
  if (m_mapped) ::munmap(const_cast<unsigned char*>(m_data), m_length);
  if (m_fd >= 0) ::close(m_fd);
  m_memory.reset();
  m_data = nullptr;
  m_length = 0;
  m_mapped = false;
  m_fd = -1;
}
