// The spool file. Creation uses O_EXCL|O_NOFOLLOW so an existing file or a planted link in a shared
// folder is never opened; the file stays open so that mapping it back needs no second open by name.
#include "upload/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "frame/settings.h"

namespace zemra::upload {

using zemra::frame::SpoolFolderSetting;

std::string SpoolDirectory() { return SpoolFolderSetting(); }

SpoolFile::~SpoolFile() { Close(); }

bool SpoolFile::Create(const std::string& folder) {
  Close();
  m_path.clear();
  // Bounded only by the number space: every name in between is taken by an existing entry.
  for (unsigned long n = 1; n != 0; ++n) {
    std::string path = folder + "/upload0" + std::to_string(n) + ".txt";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      m_fd = fd;
      m_path = std::move(path);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool SpoolFile::Write(const unsigned char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(m_fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool SpoolFile::Map(BodyBytes* body) {
  struct stat info {};
  if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || info.st_size < 0) return false;
  return body->MapFile(m_fd, static_cast<size_t>(info.st_size));
}

void SpoolFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void SpoolFile::Remove() {
  Close();
  if (!m_path.empty()) ::unlink(m_path.c_str());
}

}  // namespace zemra::upload
