// The environment through the C runtime.
#include "platform/settings/setting_source.h"

#include <cstdlib>

namespace zemra::settings {

std::optional<std::string> ReadSettingSource(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace zemra::settings
