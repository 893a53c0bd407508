// Settings of the installation: one environment variable each, documented in the README. None has
// a built-in secret.
#pragma once

#include <optional>
#include <string>

// The value of a ZEMRA_ setting, or nothing when it is unset or empty.
std::optional<std::string> Setting(const char* name);
// The value of an integer setting, or `fallback` when it is unset or not a number.
long IntegerSetting(const char* name, long fallback);
