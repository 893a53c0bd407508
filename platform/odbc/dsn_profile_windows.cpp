// The data source settings on Windows, read through the ODBC installer (SQLGetPrivateProfileString),
// which looks in the user's data sources and then the system's, where the ODBC administrator keeps them.
#include <windows.h>

#include <odbcinst.h>

#include "platform/odbc/dsn_profile.h"

namespace zemra::odbc {

std::string DataSourceSetting(const std::string& dsn, const std::string& key, const std::string& fallback) {
  char value[1024] = {};
  const std::string section = dsn.empty() ? "Default" : dsn;
  // A unique stand-in tells a missing key from one set to the fallback's text.
  const char* const kMissing = "\x01";
  const int length = SQLGetPrivateProfileString(section.c_str(), key.c_str(), kMissing, value,
                                                 static_cast<int>(sizeof value), "odbc.ini");
  if (length <= 0 || std::string(value, static_cast<size_t>(length)) == kMissing) return fallback;
  return std::string(value, static_cast<size_t>(length));
}

}  // namespace zemra::odbc
