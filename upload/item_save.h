// Writing an uploaded file's bytes from the body buffer to a server path, and the path rules of the
// saving methods (existence test, target inside a folder).
#pragma once

#include <string>

#include "upload/body_bytes.h"
#include "upload/upload_item.h"

namespace zemra::upload {

// How a save treats what is already at its path. Neither follows a symbolic link at the path's last
// component, so a link planted in the target folder never carries the bytes elsewhere.
enum class SaveMode {
  kOverwrite,  // create or truncate a file; a link there makes the save fail
  kCreateNew,  // create the file only if nothing (no file, no link) has the name, in one step
};

// The outcomes of WriteItemContent, valued as the saving methods report them.
enum SaveResult : long { kSaveFailed = 0, kSaved = 1, kSaveExists = 2 };

// Returns the number of bytes a save writes: the content without the CR LF before the next
// delimiter, 0 when the content is shorter than that.
inline size_t SavedLength(const UploadItem& item) {
  return item.ContentEnd >= item.ContentStart + 2 ? item.ContentEnd - item.ContentStart - 2 : 0;
}

// Writes the item's content (without the CR LF before the next delimiter) to `path`. Returns kSaved
// when every byte was written and the file closed, kSaveExists when kCreateNew found the name taken,
// else kSaveFailed.
long WriteItemContent(const BodyBytes& body, const UploadItem& item, const std::string& path, SaveMode mode);

// Returns true when `path` can be opened for reading (it is closed again at once), or is a symbolic
// link, dangling or not.
bool TargetExists(const std::string& path);

// Returns folder + "/" + the part of the file name after its last "/", or "" when that part cannot
// name a file directly inside the folder ("", "." or "..").
std::string TargetInFolder(const std::string& folder, const std::string& fileName);

}  // namespace zemra::upload
