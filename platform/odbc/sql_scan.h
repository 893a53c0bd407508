// The character classes and the quoted-run skip that the statement scanners (dialect adaptation,
// insert parameters, comparison parameters) share. Letters and digits are ASCII tests, not the
// locale's: every statement sent passes through them.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace zemra::odbc::scan {

// True for 0-9.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for a character that may stand in an identifier (letters, digits, _ @ # $, any non-ASCII byte).
inline bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '@' ||
         c == '#' || c == '$' || (static_cast<unsigned char>(c) >= 0x80);
}

// True for a blank, by the C library's test.
inline bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Returns the index just past the quoted run that starts at pos (its opening character), a doubled
// closing character staying inside; std::string::npos when the run is not closed.
inline size_t SkipQuoted(const std::string& s, size_t pos, char close) {
  size_t i = pos + 1;
  while (i < s.size()) {
    if (s[i] == close) {
      if (i + 1 < s.size() && s[i + 1] == close) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return std::string::npos;
}

// As SkipQuoted, but an unclosed run ends with the text: the server will refuse it, and it is kept
// as it stands.
inline size_t SkipQuotedToEnd(const std::string& s, size_t pos, char close) {
  const size_t end = SkipQuoted(s, pos, close);
  return end == std::string::npos ? s.size() : end;
}

}  // namespace zemra::odbc::scan
