// Reading the page host's limits from the environment and the command line.
#include "host/pages/page_settings.h"

#include <cstdlib>

namespace zemra::host::pages {

namespace {

// "1048576", "512K", "100M", "1G" (powers of 1024), or only digits when `units` is false.
bool ParseNumber(const std::string& text, bool units, uint64_t* out) {
  // The index of the first character that is no digit: npos for "1024", 3 for "512K".
  const size_t end = text.find_first_not_of("0123456789");
  // A unit must be the last character and follow a digit, so "K", "-5" and "10KB" fail; "20s"
  // fails too when units are off.
  if (text.empty() || end == 0 || (end != std::string::npos && (!units || end + 1 != text.size()))) return false;
  uint64_t unit = 1;
  if (end != std::string::npos) {
    switch (text[end]) {
      case 'K': case 'k': unit = uint64_t(1) << 10; break;
      case 'M': case 'm': unit = uint64_t(1) << 20; break;
      case 'G': case 'g': unit = uint64_t(1) << 30; break;
      default: return false;
    }
  }
  const std::string number = text.substr(0, end);
  if (number.size() > 12) return false;
  *out = std::stoull(number) * unit;
  return true;
}

std::string Expected(const PageLimit& limit) {
  const std::string range = std::to_string(limit.least) + " to " + std::to_string(limit.most);
  switch (limit.kind) {
    case LimitKind::kBytes: return "a size of " + range + " bytes (K, M, G allowed)";
    case LimitKind::kSeconds: return "seconds from " + range;
    case LimitKind::kCount: break;
  }
  return "a number from " + range;
}

}  // namespace

const PageLimit* FindPageLimit(const std::string& option) {
  for (const PageLimit& limit : kPageLimits)
    if (option == limit.option) return &limit;
  return nullptr;
}

bool SetPageLimit(const PageLimit& limit, const std::string& text, PageSettings* settings, std::string* error) {
  uint64_t value = 0;
  // Bounds apply to the multiplied value: for --max-body, "1G" passes as 1073741824, while "2G" is
  // 2147483648, one above kLargestBody.
  if (!ParseNumber(text, limit.kind == LimitKind::kBytes, &value) || value < limit.least || value > limit.most) {
    *error = std::string(limit.option) + " takes " + Expected(limit) + ", not " + text;
    return false;
  }
  // Written only after both checks, so a refused text leaves the earlier value in place.
  settings->*limit.field = value;
  return true;
}

bool SetPageLimitsFromEnvironment(PageSettings* settings, std::string* error) {
  for (const PageLimit& limit : kPageLimits) {
    const char* text = std::getenv(limit.environment);
    // An empty variable counts as unset; passed on, it would fail to parse and stop the whole run.
    if (text == nullptr || *text == '\0') continue;
    // The message starts with the option, which has no space, so cutting through the first space
    // lets the variable's name replace it: "--workers takes ..." becomes "ZEMRA_SERVE_WORKERS
    // takes ...".
    if (!SetPageLimit(limit, text, settings, error)) {
      *error = std::string(limit.environment) + " " + error->substr(error->find(' ') + 1);
      // Limits from earlier rows of the table stay applied.
      return false;
    }
  }
  return true;
}

}  // namespace zemra::host::pages
