// Room in the upload component's spool folder, checked before a body is accepted so that one body
// too large for the disk is refused (507) rather than failing half-spooled.
#pragma once

#include <cstdint>
#include <string>

namespace zemra::host::pages {

// Returns the folder the upload component spools into, read by the same rule (ZEMRA_SPOOL_DIR, else
// TMPDIR, else /tmp: SpoolFolderSetting in frame/settings.h).
std::string SpoolFolder();

// Returns false when the file system of `folder` has fewer than `bytes` bytes free for an ordinary
// writer; true when it has them or cannot tell (the component then fails on its own).
bool HasRoomFor(const std::string& folder, uint64_t bytes);

}  // namespace zemra::host::pages
