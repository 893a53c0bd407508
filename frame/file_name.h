// The last component of a file path, by this platform's rules: only "/" separates folders on
// Linux (a backslash is an ordinary character of a name there); "/" and "\" both do on Windows.
#pragma once

#include <string>

namespace zemra::frame {

// Returns what follows the last folder separator of path: the whole path when it has none, empty
// when it ends with one.
std::string FileNameOf(const std::string& path);

}  // namespace zemra::frame
