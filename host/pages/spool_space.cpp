// Free space through statvfs: the blocks an unprivileged process may still use, less the claims of
// the bodies in flight, kept in one account under one lock.
#include "host/pages/spool_space.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <mutex>

#include "frame/settings.h"

namespace zemra::host::pages {

using zemra::frame::SpoolFolderSetting;

namespace {

std::mutex g_claimsMutex;
uint64_t g_claimed = 0;  // under g_claimsMutex

// The free bytes of `folder`'s file system; false when it cannot tell.
bool FreeBytes(const std::string& folder, uint64_t* bytes) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return false;
  *bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

// Whether `bytes` more fit beside what is claimed; the caller holds g_claimsMutex.
bool FitsLocked(const std::string& folder, uint64_t bytes) {
  uint64_t free = 0;
  if (!FreeBytes(folder, &free)) return true;
  return free >= g_claimed && free - g_claimed >= bytes;
}

}  // namespace

std::string SpoolFolder() { return SpoolFolderSetting(); }

bool HasRoomFor(const std::string& folder, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(g_claimsMutex);
  return FitsLocked(folder, bytes);
}

bool SpoolClaim::Take(const std::string& folder, uint64_t bytes) {
  Release();
  std::lock_guard<std::mutex> lock(g_claimsMutex);
  if (!FitsLocked(folder, bytes)) return false;
  g_claimed += bytes;
  m_bytes = bytes;
  return true;
}

void SpoolClaim::Arrived(uint64_t bytes) {
  if (m_bytes == 0) return;
  std::lock_guard<std::mutex> lock(g_claimsMutex);
  const uint64_t n = std::min(bytes, m_bytes);
  m_bytes -= n;
  g_claimed -= n;
}

void SpoolClaim::Release() {
  if (m_bytes == 0) return;
  std::lock_guard<std::mutex> lock(g_claimsMutex);
  g_claimed -= m_bytes;
  m_bytes = 0;
}

void SpoolClaim::TakeOver(SpoolClaim& other) {
  if (&other == this) return;
  Release();
  m_bytes = other.m_bytes;
  other.m_bytes = 0;
}

}  // namespace zemra::host::pages
