// Reading and quoting of exchange values; see text_values.h.
#include "import/text_values.h"

namespace zemra::importing {

namespace {

// Trims, checks and quotes exchange texts byte by byte. The character tests are written out, so
// the locale has no influence on what counts as a space or a digit.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsNumericLiteral(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  // Moves i past a run of digits and fails on an empty run, which is what refuses "5." and "1e".
  auto digits = [&]() {
    size_t start = i;
    while (i < n && IsDigit(text[i])) ++i;
    return i > start;
  };
  if (i < n && text[i] == '-') ++i;
  if (!digits()) return false;
  if (i < n && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  // Anything left over refuses the text: "1,5" stops at i = 1 with n = 3.
  return i == n;
}

std::string EscapeQuotes(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\'' || c == '"') {
      out += "''";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zemra::importing
