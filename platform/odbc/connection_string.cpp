// Connection-string quoting per the ODBC syntax: braces protect a value that would otherwise end the
// attribute early (";"), open a braced value ("{"), or lose a leading blank to the parser.
#include "platform/odbc/connection_string.h"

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

std::string BuildConnectionString(const std::string& dsn, const std::string& uid,
                                  const std::string& pwd) {
  return "DSN=" + QuoteValue(dsn) + ";UID=" + QuoteValue(uid) + ";PWD=" + QuoteValue(pwd);
}
