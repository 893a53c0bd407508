// Free space through statvfs: the blocks an unprivileged process may still use.
#include "host/pages/spool_space.h"

#include <sys/statvfs.h>

#include <cstdlib>

namespace zemra::host::pages {

std::string SpoolFolder() {
  for (const char* name : {"ZEMRA_SPOOL_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

bool HasRoomFor(const std::string& folder, uint64_t bytes) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return true;
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize >= bytes;
}

}  // namespace zemra::host::pages
