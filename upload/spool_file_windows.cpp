// The spool file on Windows: "upload0<N>.txt" in the root of the current drive (or in the folder
// that ZEMRA_SPOOL_DIR names), created in binary mode only when nothing of that name exists, and
// kept open read-write so the read-back needs no second open by name.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <direct.h>

#include "upload/spool_file.h"

std::string SpoolDirectory() {
  const char* setting = std::getenv("ZEMRA_SPOOL_DIR");
  if (setting != nullptr && *setting != '\0') return setting;
  // The drive of the current directory ("D:" for D:\web\scripts); its root takes the spool files.
  char* current = _getcwd(nullptr, 0);
  std::string drive = current != nullptr && current[0] != '\0' && current[1] == ':' ? std::string(current, 2) : "C:";
  std::free(current);
  return drive;
}

SpoolFile::~SpoolFile() { Close(); }

bool SpoolFile::Create(const std::string& folder) {
  Close();
  m_path.clear();
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const std::string prefix = folder + (separated ? "" : "\\") + "upload0";
  for (unsigned long n = 1; n != 0; ++n) {
    std::string path = prefix + std::to_string(n) + ".txt";
    const int fd = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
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
    const unsigned int piece = length > INT_MAX ? INT_MAX : static_cast<unsigned int>(length);
    const int written = _write(m_fd, data, piece);
    if (written <= 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool SpoolFile::ReadAll(std::unique_ptr<unsigned char[]>* buffer, size_t* length) {
  if (m_fd < 0) return false;
  const __int64 end = _lseeki64(m_fd, 0, SEEK_END);
  if (end < 0 || _lseeki64(m_fd, 0, SEEK_SET) != 0) return false;
  const size_t size = static_cast<size_t>(end);
  std::unique_ptr<unsigned char[]> data(new unsigned char[size]);
  size_t done = 0;
  while (done < size) {
    const size_t left = size - done;
    const int got = _read(m_fd, data.get() + done, left > INT_MAX ? INT_MAX : static_cast<unsigned int>(left));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  *buffer = std::move(data);
  *length = size;
  return true;
}

void SpoolFile::Close() {
  if (m_fd >= 0) _close(m_fd);
  m_fd = -1;
}

void SpoolFile::Remove() {
  Close();
  if (!m_path.empty()) _unlink(m_path.c_str());
}
