// The rules every setting shares, over the platform's source of settings (setting_source.h), read
// on every call, so that a changed value takes effect for the next use; nothing is cached.
#include "platform/settings/setting_reader.h"

#include <cerrno>
#include <cstdlib>

#include "platform/settings/setting_source.h"

namespace zemra::settings {

std::optional<std::string> RawSetting(const char* name) { return ReadSettingSource(name); }

std::optional<std::string> Setting(const char* name) {
  std::optional<std::string> value = ReadSettingSource(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::string TextSetting(const char* name, const std::string& fallback) {
  std::optional<std::string> value = Setting(name);
  return value ? *value : fallback;
}

std::string PathSetting(std::initializer_list<const char*> names, const std::string& fallback) {
  for (const char* name : names)
    if (std::optional<std::string> value = Setting(name)) return *value;
  return fallback;
}

long IntegerSetting(const char* name, long least, long most, long fallback) {
  const std::optional<std::string> value = Setting(name);
  if (!value) return fallback;
  const char* text = value->c_str();
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || number < least || number > most) return fallback;
  return number;
}

}  // namespace zemra::settings
