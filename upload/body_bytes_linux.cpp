// The spool file's mapping on Linux: a private read-only mapping, so the scan and the saves read the
// page cache in place, and dropping the pages again never loses a byte.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "upload/body_bytes.h"

namespace zemra::upload {

bool BodyBytes::MapView(int fd, size_t length) {
  // A descriptor of its own, which the saves copy from in the kernel.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, copy, 0);
  if (at == MAP_FAILED) {
    ::close(copy);
    return false;
  }
  ::madvise(at, length, MADV_SEQUENTIAL);
  m_data = static_cast<const unsigned char*>(at);
  m_fd = copy;
  return true;
}

void BodyBytes::ReleasePages() const {
  if (m_mapped) ::madvise(const_cast<unsigned char*>(m_data), m_length, MADV_DONTNEED);
}

void BodyBytes::UnmapView() {
  ::munmap(const_cast<unsigned char*>(m_data), m_length);
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace zemra::upload
