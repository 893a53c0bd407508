// Reads a component library's version information from its ".zemra_version" ELF section, without
// loading the library.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zemra::host {

// The "Name=Value" entries in file order, or nothing when the file has no such section.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadVersionInfo(const std::string& path);

}  // namespace zemra::host
