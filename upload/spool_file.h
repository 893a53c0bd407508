// The spool file of one upload: "upload0" + N + ".txt" in the spool folder, taken by creating it only
// when no file or link of that name exists, so no two requests (or processes) ever share one.
#pragma once

#include <cstddef>
#include <string>

#include "upload/body_bytes.h"

namespace zemra::upload {

// Returns the spool folder: ZEMRA_SPOOL_DIR, else TMPDIR, else /tmp.
std::string SpoolDirectory();

// Owns the open spool file; closing leaves the file in place, Remove deletes it.
class SpoolFile {
 public:
  SpoolFile() = default;
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  ~SpoolFile();

  // Creates the first free "upload0<N>.txt" in `folder` for N = 1, 2, ...; false (nothing created)
  // when the folder cannot take a new file.
  bool Create(const std::string& folder);
  // Appends `length` bytes; false when the file system did not take them all.
  bool Write(const unsigned char* data, size_t length);
  // Maps the whole file as `body` (its length is the file's); false when that fails.
  bool Map(BodyBytes* body);
  // Closes the file and leaves it where it is.
  void Close();
  // Closes the file and deletes it.
  void Remove();
  // Returns the file's path ("" before Create succeeded).
  const std::string& Path() const { return m_path; }

 private:
  int m_fd = -1;
  std::string m_path;
};

}  // namespace zemra::upload
