// Saving an uploaded file on Windows: binary mode, so no byte of the content is translated, and
// target paths joined with a backslash; a client's file name may carry either separator.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <climits>

#include "upload/item_save.h"

long WriteItemContent(const unsigned char* body, const UploadItem& item, const std::string& path) {
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return 0;
  const unsigned char* data = body + item.ContentStart;
  size_t left = item.ContentEnd >= item.ContentStart + 2 ? item.ContentEnd - item.ContentStart - 2 : 0;
  bool complete = true;
  while (left > 0) {
    const int written = _write(fd, data, left > INT_MAX ? INT_MAX : static_cast<unsigned int>(left));
    if (written <= 0) {
      complete = false;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (_close(fd) != 0) complete = false;
  return complete ? 1 : 0;
}

bool TargetExists(const std::string& path) {
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return false;
  _close(fd);
  return true;
}

std::string TargetInFolder(const std::string& folder, const std::string& fileName) {
  const size_t separator = fileName.find_last_of("/\\");
  std::string base = separator == std::string::npos ? fileName : fileName.substr(separator + 1);
  base = base.substr(0, base.find('\0'));
  if (base.empty() || base == "." || base == ".." || base.find(':') != std::string::npos) return std::string();
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return folder + (separated ? "" : "\\") + base;
}
