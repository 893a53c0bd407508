// Writing an uploaded file's bytes from the body buffer to a server path, and the path rules of the
// saving methods (existence test, target inside a folder).
#pragma once

#include <string>

#include "upload/upload_item.h"

// Writes the item's content (without the CR LF before the next delimiter) to `path`, creating or
// truncating it; returns 1 when every byte was written and the file closed, else 0.
long WriteItemContent(const unsigned char* body, const UploadItem& item, const std::string& path);

// Returns true when `path` can be opened for reading (it is closed again at once).
bool TargetExists(const std::string& path);

// Returns folder + "/" + the part of the file name after its last "/", or "" when that part cannot
// name a file directly inside the folder ("", "." or "..").
std::string TargetInFolder(const std::string& folder, const std::string& fileName);
