// Where a setting's value comes from: the process environment on Linux; on Windows the process
// environment first and then the machine's HKLM\SOFTWARE\ZEMRA (the 32-bit view for a 32-bit
// library), which holds the same names, so that a web server's worker process gets its settings
// without machine-wide variables and a restart.
#pragma once

#include <optional>
#include <string>

namespace zemra::settings {

// The value of the setting `name` as it stands (an empty one included, as UTF-8), or nothing.
std::optional<std::string> ReadSettingSource(const char* name);

}  // namespace zemra::settings
