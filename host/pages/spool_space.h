// Room in the upload component's spool folder, checked before a body is accepted so that a body too
// large for the disk is refused (507) rather than failing half-spooled. Bodies being received at the
// same time claim their room from one account, so that several together cannot overflow the folder
// that each alone would fit.
#pragma once

#include <cstdint>
#include <string>

namespace zemra::host::pages {

// Returns the folder the upload component spools into, read by the same rule (ZEMRA_SPOOL_DIR, else
// TMPDIR, else /tmp: SpoolFolderSetting in frame/settings.h).
std::string SpoolFolder();

// Returns false when the file system of `folder` has fewer than `bytes` bytes free for an ordinary
// writer beyond what the bodies in flight have claimed; true when it has them or cannot tell (the
// component then fails on its own).
bool HasRoomFor(const std::string& folder, uint64_t bytes);

// A claim on room in the spool folder for the bytes of one body that have not arrived yet. Claims
// are counted in this process only; the file system's free space covers the bytes already written.
class SpoolClaim {
 public:
  SpoolClaim() = default;
  ~SpoolClaim() { Release(); }
  SpoolClaim(const SpoolClaim&) = delete;
  SpoolClaim& operator=(const SpoolClaim&) = delete;

  // Claims `bytes` when the folder has room for them beyond every other claim; false (claiming
  // nothing) when it has not. A claim held before is released first.
  bool Take(const std::string& folder, uint64_t bytes);
  // `bytes` more of the body are on the disk now and no longer claimed.
  void Arrived(uint64_t bytes);
  // Gives back what is still claimed.
  void Release();
  // Moves the claim into this one (releasing what this held).
  void TakeOver(SpoolClaim& other);
  // True while bytes are claimed.
  bool Held() const { return m_bytes > 0; }

 private:
  uint64_t m_bytes = 0;
};

}  // namespace zemra::host::pages
