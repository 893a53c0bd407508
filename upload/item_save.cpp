// Saving an uploaded file. The bytes go from the body buffer to the file in one write loop, never
// through a copy; a short write (a full disk) makes the save report 0 rather than a success.
#include "upload/item_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

long WriteItemContent(const unsigned char* body, const UploadItem& item, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  const unsigned char* data = body + item.ContentStart;
  size_t left = item.ContentEnd >= item.ContentStart + 2 ? item.ContentEnd - item.ContentStart - 2 : 0;
  bool complete = true;
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      complete = false;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (::close(fd) != 0) complete = false;
  return complete ? 1 : 0;
}

bool TargetExists(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string TargetInFolder(const std::string& folder, const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  base = base.substr(0, base.find('\0'));
  if (base.empty() || base == "." || base == "..") return std::string();
  return folder + "/" + base;
}
