// The spool folder's default on Windows.
#pragma once

#include <string>

namespace zemra::upload {

// Returns `preferred` when this process can create a file in it, else the process's temp folder.
std::string SpoolFolderIn(const std::string& preferred);

}  // namespace zemra::upload
