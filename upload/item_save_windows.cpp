// Saving an uploaded file on Windows: the bytes go from the body buffer unchanged (no text mode),
// target paths are joined with a backslash and a client's file name may carry either separator.
// Files are opened by their wide names, so any name survives.
// A reparse point (a symbolic link or junction) at the target is opened as itself, never followed.
#include <windows.h>

#include "platform/com/windows/wide_text.h"
#include "upload/item_save.h"

namespace zemra::upload {

using zemra::com::WideOf;

namespace {

bool WriteAll(HANDLE file, const unsigned char* data, size_t left) {
  while (left > 0) {
    const DWORD piece = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, data, piece, &written, nullptr) || written == 0) return false;
    data += written;
    left -= written;
  }
  return true;
}

// Returns whether the open file is a reparse point rather than a plain file.
bool IsReparsePoint(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return !GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

long WriteItemContent(const BodyBytes& body, const UploadItem& item, const std::string& path, SaveMode mode) {
  const DWORD disposition = mode == SaveMode::kCreateNew ? CREATE_NEW : OPEN_ALWAYS;
  const HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return mode == SaveMode::kCreateNew && taken ? kSaveExists : kSaveFailed;
  }
  // Overwriting: a link planted at the name makes the save fail, as on Linux.
  if (mode == SaveMode::kOverwrite && (IsReparsePoint(file) || !SetEndOfFile(file))) {
    CloseHandle(file);
    return kSaveFailed;
  }
  const size_t left = SavedLength(item);
  bool complete = WriteAll(file, body.Data() + item.ContentStart, left);
  if (!CloseHandle(file)) complete = false;
  // A file this save created and could not fill (a full disk) is not left behind half written.
  if (!complete && mode == SaveMode::kCreateNew) DeleteFileW(WideOf(path).c_str());
  return complete ? kSaved : kSaveFailed;
}

bool TargetExists(const std::string& path) {
  // The attributes of a reparse point are its own: a dangling link is found as well.
  const DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  const HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string TargetInFolder(const std::string& folder, const std::string& fileName) {
  // A client's name in the ANSI code page joins the folder's UTF-8 as UTF-8; split only after that,
  // since a trail byte of a double-byte code page can be a backslash.
  const std::string name = zemra::com::AsUtf8(fileName);
  const size_t separator = name.find_last_of("/\\");
  std::string base = separator == std::string::npos ? name : name.substr(separator + 1);
  base = base.substr(0, base.find('\0'));
  if (base.empty() || base == "." || base == ".." || base.find(':') != std::string::npos) return std::string();
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return folder + (separated ? "" : "\\") + base;
}

}  // namespace zemra::upload
