// Settings read from the environment.
#include "frame/settings.h"

#include <cstdlib>

std::optional<std::string> Setting(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

long IntegerSetting(const char* name, long fallback) {
  auto v = Setting(name);
  if (!v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v->c_str(), &end, 10);
  return (end != nullptr && *end == '\0') ? n : fallback;
}
