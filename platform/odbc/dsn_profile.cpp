// The odbc.ini lookup, by hand: the installer library's own lookup keeps answers in a process-wide
// cache, and asking it one more question made later connects in the same process read a DSN as it
// was before `zemra dsn add` rewrote it.
#include "platform/odbc/dsn_profile.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace zemra::odbc {

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The value of key in section of the file; nothing when the file has no such section. A section
// without the key gives the empty optional too, so that the next file is asked, as the manager does.
std::optional<std::string> Lookup(const std::string& file, const std::string& section,
                                  const std::string& key) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      inSection = close != std::string::npos && Lower(Trim(line.substr(1, close - 1))) == section;
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq != std::string::npos && Lower(Trim(line.substr(0, eq))) == key)
      return Trim(line.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProfileValue(const std::string& file, const std::string& section,
                                        const std::string& key) {
  return Lookup(file, Lower(section), Lower(key));
}

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::string DataSourceSetting(const std::string& dsn, const std::string& key,
                              const std::string& fallback) {
  std::string user = Env("ODBCINI");
  if (user.empty()) user = Env("HOME") + "/.odbc.ini";
  std::string systemDir = Env("ODBCSYSINI");
  std::string system = (systemDir.empty() ? std::string("/etc") : systemDir) + "/odbc.ini";
  const std::string section = Lower(dsn.empty() ? "Default" : dsn);
  for (const std::string& file : {user, system}) {
    if (std::optional<std::string> value = Lookup(file, section, Lower(key))) return *value;
  }
  return fallback;
}

}  // namespace zemra::odbc
