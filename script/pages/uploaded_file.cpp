// Looking up a file of the upload folder by its bare name.
#include "script/pages/uploaded_file.h"

#include <filesystem>

namespace zemra::script {

std::string UploadedFilePath(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty() || name[0] == '.' || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return "";
  const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
  std::error_code ec;
  // symlink_status looks at the name itself: a link is no regular file here, wherever it points.
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::regular || ec) return "";
  return path;
}

}  // namespace zemra::script
