// Reading settings from the process environment, one variable each, by the rules every setting
// shares: an empty value counts as unset, and a number that is malformed or outside its range
// counts as unset too. The components' names and defaults are listed in frame/settings.h.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

namespace zemra::settings {

// Returns the variable's value as it stands, an empty one included; nothing when it is unset. Only
// for the few settings where being set to nothing means something of its own.
std::optional<std::string> RawSetting(const char* name);

// Returns the variable's value, or nothing when it is unset or empty.
std::optional<std::string> Setting(const char* name);

// Returns the variable's value, or `fallback` when it is unset or empty.
std::string TextSetting(const char* name, const std::string& fallback);

// Returns the first of `names` that is set and not empty, or `fallback` when none is: the form of a
// folder or file setting that falls back to a more general variable. The path is taken as it stands.
std::string PathSetting(std::initializer_list<const char*> names, const std::string& fallback);

// Returns the variable as a decimal number in [least, most], or `fallback` when it is unset, empty,
// malformed (anything after the digits), too large for a long or outside the range. Leading blanks
// and a sign are accepted, as strtol reads them.
long IntegerSetting(const char* name, long least, long most, long fallback);

}  // namespace zemra::settings
