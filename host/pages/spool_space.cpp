// Free space through statvfs: the blocks an unprivileged process may still use.
#include "host/pages/spool_space.h"

#include <sys/statvfs.h>

#include "frame/settings.h"

namespace zemra::host::pages {

using zemra::frame::SpoolFolderSetting;

std::string SpoolFolder() { return SpoolFolderSetting(); }

bool HasRoomFor(const std::string& folder, uint64_t bytes) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return true;
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize >= bytes;
}

}  // namespace zemra::host::pages
