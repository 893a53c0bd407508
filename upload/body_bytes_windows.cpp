// The spool file's mapping on Windows: a read-only view (CreateFileMapping, MapViewOfFile), so the
// scan and the saves read the file cache in place as on Linux.
#include <windows.h>

#include <io.h>

#include "upload/body_bytes.h"

namespace zemra::upload {

bool BodyBytes::MapView(int fd, size_t length) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return false;
  const unsigned long long size = length;
  // The view keeps the mapping alive; its own handle is not needed past MapViewOfFile.
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, static_cast<DWORD>(size >> 32),
                                            static_cast<DWORD>(size & 0xffffffffu), nullptr);
  if (mapping == nullptr) return false;
  void* at = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, length);
  CloseHandle(mapping);
  if (at == nullptr) return false;
  m_data = static_cast<const unsigned char*>(at);
  // The saves write from the view; no descriptor is kept for a copy between files.
  m_fd = -1;
  return true;
}

void BodyBytes::ReleasePages() const {
  // Unlocking pages that were never locked takes them out of the working set; the bytes stay.
  if (m_mapped) VirtualUnlock(const_cast<unsigned char*>(m_data), m_length);
}

void BodyBytes::UnmapView() { UnmapViewOfFile(m_data); }

}  // namespace zemra::upload
