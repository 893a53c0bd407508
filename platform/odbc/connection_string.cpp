// The data-source name check.
#include "platform/odbc/connection_string.h"

namespace zemra::odbc {

bool IsValidDataSourceName(const std::string& dsn) {
  if (!dsn.empty() && (dsn.front() == ' ' || dsn.back() == ' ')) return false;
  // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass; where char is signed they would
  // be negative, below 0x20.
  for (unsigned char c : dsn) {
    if (c < 0x20 || c == 0x7f) return false;
    if (std::string("[]{}(),;?*=!@\\").find(static_cast<char>(c)) != std::string::npos) return false;
  }
  return true;
}

}  // namespace zemra::odbc
