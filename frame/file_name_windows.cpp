// Windows takes either slash as a folder separator.
#include "frame/file_name.h"

namespace zemra::frame {

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

}  // namespace zemra::frame
