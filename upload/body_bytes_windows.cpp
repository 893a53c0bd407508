// The mapped or in-memory body on Windows: a read-only view of the spool file (CreateFileMapping,
// MapViewOfFile), so the scan and the saves read the file cache in place as on Linux.
#include <windows.h>

#include <io.h>

#include <utility>

#include "upload/body_bytes.h"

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
  m_length = length;
  m_mapped = true;
  // The saves write from the view; no descriptor is kept for a copy between files.
  m_fd = -1;
  return true;
}

void BodyBytes::ReleasePages() const {
  // Unlocking pages that were never locked takes them out of the working set; the bytes stay.
  if (m_mapped) VirtualUnlock(const_cast<unsigned char*>(m_data), m_length);
}

void BodyBytes::Reset() {
  if (m_mapped) UnmapViewOfFile(m_data);
  m_memory.reset();
  m_data = nullptr;
  m_length = 0;
  m_mapped = false;
  m_fd = -1;
}
