// The scan behind ParameterizeSql: one pass that copies literals, quoted names and comments whole
// and looks back over the copied text to see whether a number follows a comparison operator.
#include "platform/odbc/sql_params.h"

#include <charconv>

#include "platform/odbc/sql_scan.h"

namespace zemra::odbc {

namespace {

using scan::IsDigit;
using scan::IsIdentChar;
using scan::IsSpace;

// Index just past a comment starting at pos, or pos when none starts there.
size_t SkipComment(const std::string& s, size_t pos) {
  if (s[pos] != '-' && s[pos] != '/') return pos;
  if (s.compare(pos, 2, "--") == 0) {
    size_t eol = s.find('\n', pos);
    return eol == std::string::npos ? s.size() : eol + 1;
  }
  if (s.compare(pos, 2, "/*") == 0) {
    size_t close = s.find("*/", pos + 2);
    return close == std::string::npos ? s.size() : close + 2;
  }
  return pos;
}

// End of a numeric literal at pos: digits, an optional fraction, an optional exponent. Sets
// *isInteger when it has neither, *hasExponent when it has one.
size_t NumberEnd(const std::string& s, size_t pos, bool* isInteger, bool* hasExponent) {
  size_t i = pos;
  *isInteger = true;
  *hasExponent = false;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
    *isInteger = false;
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
      *isInteger = false;
      *hasExponent = true;
    }
  }
  return i;
}

// True when the copied text ends in a comparison operator, blanks aside ("=", "<>", "!=", "<", ">",
// "<=", ">="; not "+=", "->", "<<" and the like).
bool EndsInComparison(const std::string& out) {
  size_t end = out.size();
  while (end > 0 && IsSpace(out[end - 1])) --end;
  if (end == 0) return false;
  char c = out[end - 1];
  char before = end >= 2 ? out[end - 2] : ' ';
  if (c == '=') return std::string("+-*/%&|^:").find(before) == std::string::npos;
  if (c == '>') return before != '-' && before != '>' && before != '=';
  if (c == '<') return before != '<';
  return false;
}

}  // namespace

ParameterizedSql ParameterizeSql(const std::string& sql) {
  ParameterizedSql result;
  std::string& out = result.text;
  out.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '[') {
      size_t close = scan::SkipQuotedToEnd(sql, i, c == '[' ? ']' : c);
      out.append(sql, i, close - i);
      i = close;
      continue;
    }
    size_t afterComment = SkipComment(sql, i);
    if (afterComment != i) {
      out.append(sql, i, afterComment - i);
      i = afterComment;
      continue;
    }
    if (IsIdentChar(c) && !IsDigit(c)) {  // a word, digits in it included (col1)
      size_t end = i;
      while (end < sql.size() && IsIdentChar(sql[end])) ++end;
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    bool negative = c == '-' && i + 1 < sql.size() && IsDigit(sql[i + 1]);
    if (IsDigit(c) || negative) {
      size_t begin = negative ? i + 1 : i;
      bool isInteger = true, hasExponent = false;
      size_t end = NumberEnd(sql, begin, &isInteger, &hasExponent);
      // After a '.' the digits belong to a qualified name or a number already copied.
      bool afterDot = !out.empty() && out.back() == '.';
      if (!afterDot && EndsInComparison(out)) {
        SqlParam param{SqlParam::Kind::kDecimal, 0, sql.substr(i, end - i)};
        bool usable = !hasExponent;  // rare in queries; kept as written
        if (isInteger) {
          long long value = 0;
          const char* first = sql.data() + i;  // the minus, when there is one, is part of it
          auto [ptr, ec] = std::from_chars(first, sql.data() + end, value);
          usable = ec == std::errc() && ptr == sql.data() + end;
          param.intValue = value;
          param.kind = (value >= -2147483648LL && value <= 2147483647LL) ? SqlParam::Kind::kInt32
                                                                         : SqlParam::Kind::kInt64;
        }
        if (usable) {
          out += '?';
          if (end < sql.size() && IsIdentChar(sql[end])) out += ' ';
          result.params.push_back(std::move(param));
          i = end;
          continue;
        }
      }
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return result;
}

}  // namespace zemra::odbc
