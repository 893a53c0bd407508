// Saving an uploaded file. From a mapped spool file the kernel copies the bytes file to file
// (copy_file_range); otherwise they go from the body buffer in one write loop. A short write (a full
// disk) makes the save report 0 rather than a success.
#include "upload/item_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zemra::upload {

namespace {

// Copies `left` bytes at `offset` of file `in` to `out`; false when the kernel cannot copy between
// these two files (nothing is then written) or a copy failed part way (`*copied` says how far).
bool CopyInKernel(int in, off_t offset, int out, size_t left, size_t* copied) {
  *copied = 0;
  loff_t from = offset;
  while (left > 0) {
    const ssize_t n = ::copy_file_range(in, &from, out, nullptr, left, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    left -= static_cast<size_t>(n);
    *copied += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t left) {
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

long WriteItemContent(const BodyBytes& body, const UploadItem& item, const std::string& path, SaveMode mode) {
  const int flags = mode == SaveMode::kCreateNew ? O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
                                                 : O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return mode == SaveMode::kCreateNew && errno == EEXIST ? kSaveExists : kSaveFailed;
  const size_t left = SavedLength(item);
  size_t done = 0;
  bool complete = left == 0;
  if (!complete && body.FileDescriptor() >= 0)
    complete = CopyInKernel(body.FileDescriptor(), static_cast<off_t>(item.ContentStart), fd, left, &done);
  if (!complete) complete = WriteAll(fd, body.Data() + item.ContentStart + done, left - done);
  if (::close(fd) != 0) complete = false;
  // A file this save created and could not fill (a full disk) is not left behind half written.
  if (!complete && mode == SaveMode::kCreateNew) ::unlink(path.c_str());
  return complete ? kSaved : kSaveFailed;
}

bool TargetExists(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return true;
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

}  // namespace zemra::upload
