// The spool file on Windows: "upload0<N>.txt" in the folder that ZEMRA_SPOOL_DIR names, else in the
// root of the current drive when it can be written, else in the process's temp folder; created with
// CREATE_NEW so that nothing of that name (a file or a planted reparse point) is ever opened, and
// kept open read-write so the mapping needs no second open.
#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "frame/settings.h"
#include "platform/com/windows/wide_text.h"
#include "upload/spool_file.h"
#include "upload/spool_folder_windows.h"

namespace zemra::upload {

using zemra::com::Utf8Of;
using zemra::com::WideOf;

using zemra::frame::kSpoolDirSetting;
using zemra::settings::Setting;

namespace {

// Whether this process can create a file in `folder`: a probe made and gone at once.
bool CanCreateIn(const std::string& folder) {
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const std::string probe = folder + (separated ? "" : "\\") + "zemra-probe-" + std::to_string(GetCurrentProcessId()) +
                            "-" + std::to_string(GetTickCount()) + ".tmp";
  const HANDLE file = CreateFileW(WideOf(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string SpoolFolderIn(const std::string& preferred) {
  if (CanCreateIn(preferred)) return preferred;
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  return n > 0 && n <= MAX_PATH ? Utf8Of(std::wstring(temp, n)) : preferred;
}

std::string SpoolDirectory() {
  if (std::optional<std::string> folder = Setting(kSpoolDirSetting.name)) return *folder;
  // The drive of the current directory ("D:" for D:\web\scripts): its root takes the spool files
  // when this process may write there; a web server's worker account usually may not.
  wchar_t* current = _wgetcwd(nullptr, 0);
  std::string drive = current != nullptr && current[0] != L'\0' && current[1] == L':'
                          ? Utf8Of(std::wstring(current, 2))
                          : "C:";
  std::free(current);
  return SpoolFolderIn(drive);
}

SpoolFile::~SpoolFile() { Close(); }

bool SpoolFile::Create(const std::string& folder) {
  Close();
  m_path.clear();
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const std::string prefix = folder + (separated ? "" : "\\") + "upload0";
  for (unsigned long n = 1; n != 0; ++n) {
    std::string path = prefix + std::to_string(n) + ".txt";
    const HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
      if (fd < 0) {
        CloseHandle(file);
        DeleteFileW(WideOf(path).c_str());
        return false;
      }
      m_fd = fd;
      m_path = std::move(path);
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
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

bool SpoolFile::Map(BodyBytes* body) {
  if (m_fd < 0) return false;
  const __int64 end = _lseeki64(m_fd, 0, SEEK_END);
  // A 32-bit process cannot address a body past its size_t; such a body is refused, not cut short.
  if (end < 0 || static_cast<unsigned long long>(end) > SIZE_MAX) return false;
  return body->MapFile(m_fd, static_cast<size_t>(end));
}

void SpoolFile::Close() {
  if (m_fd >= 0) _close(m_fd);
  m_fd = -1;
}

void SpoolFile::Remove() {
  Close();
  if (!m_path.empty()) DeleteFileW(WideOf(m_path).c_str());
}

}  // namespace zemra::upload
