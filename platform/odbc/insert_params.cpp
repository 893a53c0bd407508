// ParameterizeInsert: one pass over the text. Up to VALUES everything is copied as it stands
// (literals, quoted names and comments whole); from there parentheses are tracked so that only
// whole values of the list, and CONVERT's second argument inside it, become markers.
#include "platform/odbc/insert_params.h"

#include <charconv>
#include <vector>

#include "platform/odbc/sql_scan.h"

namespace zemra::odbc {

namespace {

using scan::IsDigit;
using scan::IsIdentChar;
using scan::SkipQuoted;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool WordAt(const std::string& s, size_t pos, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (pos + i >= s.size()) return false;
    char c = s[pos + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return (pos == 0 || !IsIdentChar(s[pos - 1])) && (pos + i >= s.size() || !IsIdentChar(s[pos + i]));
}

// The last character of out that is not blank, or 0.
char LastSignificant(const std::string& out) {
  for (size_t i = out.size(); i > 0; --i)
    if (!IsBlank(out[i - 1])) return out[i - 1];
  return 0;
}

// The first character of s from pos on that is not blank, or 0.
char NextSignificant(const std::string& s, size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  return pos < s.size() ? s[pos] : 0;
}

// One open parenthesis inside VALUES(...).
struct Paren {
  bool convert;        // opened by CONVERT
  bool pastFirstComma;  // CONVERT's type is behind us
};

// Reads the literal at pos (an apostrophe literal, or a number with an optional leading minus).
// Returns its end, or npos when none starts there or it is not one we bind.
size_t ReadLiteral(const std::string& s, size_t pos, SqlParam* param) {
  if (s[pos] == '\'') {
    size_t end = SkipQuoted(s, pos, '\'');
    if (end == std::string::npos) return end;
    param->kind = SqlParam::Kind::kText;
    param->intValue = 0;
    param->text.assign(s, pos + 1, end - pos - 2);
    // A doubled apostrophe is one.
    size_t quote = param->text.find('\'');
    if (quote != std::string::npos) {
      size_t to = quote;
      for (size_t from = quote; from < param->text.size(); ++from) {
        param->text[to++] = param->text[from];
        if (param->text[from] == '\'') ++from;
      }
      param->text.resize(to);
    }
    return end;
  }
  size_t i = s[pos] == '-' ? pos + 1 : pos;
  if (i >= s.size() || !IsDigit(s[i])) return std::string::npos;
  while (i < s.size() && IsDigit(s[i])) ++i;
  bool integer = true;
  if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
    integer = false;
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  // An exponent, a glued word or a trailing dot: not a plain literal, left as written.
  if (i < s.size() && (IsIdentChar(s[i]) || s[i] == '.')) return std::string::npos;
  param->text.assign(s, pos, i - pos);
  if (!integer) {
    param->kind = SqlParam::Kind::kDecimal;
    param->intValue = 0;
    return i;
  }
  long long value = 0;
  auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + i, value);
  if (ec != std::errc() || ptr != s.data() + i) return std::string::npos;
  param->intValue = value;
  param->kind = (value >= -2147483648LL && value <= 2147483647LL) ? SqlParam::Kind::kInt32
                                                                 : SqlParam::Kind::kInt64;
  return i;
}

}  // namespace

ParameterizedSql ParameterizeInsert(const std::string& sql, Dialect dialect) {
  ParameterizedSql result;
  size_t i = 0;
  while (i < sql.size() && IsBlank(sql[i])) ++i;
  if (!WordAt(sql, i, "INSERT")) return result;
  // Up to VALUES: names and the column list, copied as written.
  size_t values = std::string::npos;
  for (size_t j = i + 6; j < sql.size();) {
    char c = sql[j];
    if (c == '\'' || c == '"' || c == '[') {
      j = SkipQuoted(sql, j, c == '[' ? ']' : c);
      if (j == std::string::npos) return result;
      continue;
    }
    if ((c == 'v' || c == 'V') && WordAt(sql, j, "VALUES")) {
      values = j + 6;
      break;
    }
    if (c == '-' && j + 1 < sql.size() && sql[j + 1] == '-') return result;  // comments: as written
    if (c == '/' && j + 1 < sql.size() && sql[j + 1] == '*') return result;
    ++j;
  }
  if (values == std::string::npos) return result;

  std::string& out = result.text;
  out.reserve(sql.size());
  out.append(sql, 0, values);
  std::vector<Paren> parens;
  SqlParam param{SqlParam::Kind::kText, 0, {}};
  for (size_t j = values; j < sql.size();) {
    char c = sql[j];
    if (c == '-' && j + 1 < sql.size() && (sql[j + 1] == '-')) return ParameterizedSql{};
    if (c == '/' && j + 1 < sql.size() && sql[j + 1] == '*') return ParameterizedSql{};
    if (c == ';') return ParameterizedSql{};  // more than one statement: sent as written
    bool valueStart = false;
    if (c == '\'' || IsDigit(c) || c == '-') {
      char before = LastSignificant(out);
      if (parens.size() == 1) valueStart = before == '(' || before == ',';
      else if (parens.size() == 2 && parens[1].convert && parens[1].pastFirstComma)
        valueStart = before == ',';
      // A digit glued to a word (x1) or following a dot is part of a name or a number before it.
      if (valueStart && c != '\'' && !out.empty() && (IsIdentChar(out.back()) || out.back() == '.'))
        valueStart = false;
    }
    if (valueStart) {
      size_t end = ReadLiteral(sql, j, &param);
      char after = end == std::string::npos ? 0 : NextSignificant(sql, end);
      if (after == ',' || after == ')') {
        if (param.kind == SqlParam::Kind::kDecimal && dialect == Dialect::kSqlite)
          out += "CAST(? AS REAL)";
        else if (param.kind == SqlParam::Kind::kDecimal && dialect == Dialect::kPostgres)
          out += "CAST(? AS NUMERIC)";  // else the server reads the text as the column's type
        else
          out += '?';
        result.params.push_back(param);
        j = end;
        continue;
      }
    }
    if (c == '\'' || c == '"' || c == '[') {
      size_t end = SkipQuoted(sql, j, c == '[' ? ']' : c);
      if (end == std::string::npos) return ParameterizedSql{};
      out.append(sql, j, end - j);
      j = end;
      continue;
    }
    if (c == '(') {
      // CONVERT ( ... : the word before the parenthesis, blanks aside.
      size_t k = out.size();
      while (k > 0 && IsBlank(out[k - 1])) --k;
      bool convert = k >= 7 && WordAt(out, k - 7, "CONVERT");
      parens.push_back({convert, false});
    } else if (c == ')') {
      if (parens.empty()) return ParameterizedSql{};
      parens.pop_back();
    } else if (c == ',' && !parens.empty()) {
      parens.back().pastFirstComma = true;
    }
    out += c;
    ++j;
  }
  if (result.params.empty()) result.text.clear();
  return result;
}

}  // namespace zemra::odbc
