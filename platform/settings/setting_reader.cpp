// The environment read through the C runtime, on every call, so that a changed variable takes
// effect for the next use; nothing is cached.
#include "platform/settings/setting_reader.h"

#include <cerrno>
#include <cstdlib>

namespace zemra::settings {

std::optional<std::string> RawSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> Setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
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
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < least || value > most) return fallback;
  return value;
}

}  // namespace zemra::settings
