// The data-source name check, and connection-string quoting per the ODBC syntax: braces protect a
// value that would otherwise end the attribute early (";"), open a braced value ("{"), or lose a
// leading blank to the parser.
#include "platform/odbc/connection_string.h"

namespace zemra::odbc {

namespace {

std::string QuoteValue(const std::string& value) {
  bool needsBraces = value.find_first_of(";{}") != std::string::npos ||
                     (!value.empty() && value[0] == ' ');
  if (!needsBraces) return value;
  std::string quoted = "{";
  for (char c : value) {
    quoted += c;
    if (c == '}') quoted += '}';
  }
  quoted += '}';
  return quoted;
}

}  // namespace

bool IsValidDataSourceName(const std::string& dsn) {
  if (!dsn.empty() && (dsn.front() == ' ' || dsn.back() == ' ')) return false;
  for (unsigned char c : dsn) {
    if (c < 0x20 || c == 0x7f) return false;
    if (std::string("[]{}(),;?*=!@\\").find(static_cast<char>(c)) != std::string::npos) return false;
  }
  return true;
}

std::string BuildConnectionString(const std::string& dsn, const std::string& uid,
                                  const std::string& pwd) {
  return "DSN=" + QuoteValue(dsn) + ";UID=" + QuoteValue(uid) + ";PWD=" + QuoteValue(pwd);
}

}  // namespace zemra::odbc
