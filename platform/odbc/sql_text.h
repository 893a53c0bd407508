// A text value written into SQL as data: in apostrophes, each apostrophe inside doubled, so that no
// value can end the literal and change the statement.
#pragma once

#include <string>

namespace zemra::odbc {

inline std::string QuoteSqlText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace zemra::odbc
