// Which files of the upload folder a page may hand on (a mail's attachment, say): only a plain file
// that an upload saved there, never a folder, a device or a link, which could lead anywhere.
#pragma once

#include <string>

namespace zemra::script {

// The path of the file `name` directly inside `folder`, or "" when `name` is empty, holds a path
// separator or NUL, starts with ".", or names nothing there but a regular file (links are not followed).
std::string UploadedFilePath(const std::string& folder, const std::string& name);

}  // namespace zemra::script
