// SQL Server dialect -> SQLite/PostgreSQL. One left-to-right pass that copies '...' literals whole and
// rewrites only the code between them, INTO included; CONVERT(...) is parsed to its closing
// parenthesis so that its argument, literals included, is carried into the CAST untouched apart from
// these same rules.
#include "platform/odbc/dialect.h"

#include <cctype>

#include "platform/odbc/sql_scan.h"

namespace zemra::odbc {

namespace {

using scan::IsDigit;
using scan::IsIdentChar;
using scan::IsSpace;

bool MatchWordAt(const std::string& s, size_t pos, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (pos + i >= s.size() ||
        std::toupper(static_cast<unsigned char>(s[pos + i])) != static_cast<unsigned char>(word[i]))
      return false;
  }
  return pos + i >= s.size() || !IsIdentChar(s[pos + i]);
}

class Adapter {
 public:
  explicit Adapter(const std::string& s) : m_s(s) {}

  // Adapts m_s[begin, end); with addInto a leading INSERT lacking INTO gets one on the way.
  std::string Run(size_t begin, size_t end, bool addInto = false) {
    std::string out;
    out.reserve(end - begin + 8);
    size_t i = begin;
    if (addInto) i = CopyInsertInto(begin, end, &out);
    bool prevIdent = false;  // previous copied character belongs to an identifier or number
    while (i < end) {
      char c = m_s[i];
      if (c == '\'') {
        size_t close = std::min(scan::SkipQuotedToEnd(m_s, i, '\''), end);
        out.append(m_s, i, close - i);
        i = close;
        prevIdent = false;
        continue;
      }
      if (c == '"') {  // quoted identifier: copied as it is, like a literal
        size_t close = m_s.find('"', i + 1);
        close = (close == std::string::npos || close >= end) ? end : close + 1;
        out.append(m_s, i, close - i);
        i = close;
        prevIdent = true;
        continue;
      }
      if (c == '[') {  // bracketed name: keep what is inside
        size_t close = m_s.find(']', i + 1);
        if (close != std::string::npos && close < end) {
          std::string name = m_s.substr(i + 1, close - i - 1);
          i = close + 1;
          // [dbo].x or [dbo].[x]: the owner qualifier goes
          if (EqualsNoCase(name, "dbo") && i < end && m_s[i] == '.') {
            ++i;
            continue;
          }
          out += name;
          prevIdent = true;
          continue;
        }
      }
      if (!prevIdent && (c == 'd' || c == 'D') && MatchPrefixNoCase(i, "DBO.")) {
        i += 4;
        continue;
      }
      if (!prevIdent && (c == 'c' || c == 'C') && MatchWordAt(m_s, i, "CONVERT")) {
        size_t after;
        std::string cast;
        if (ConvertAt(i, end, &cast, &after)) {
          out += cast;
          i = after;
          prevIdent = false;
          continue;
        }
      }
      if (!prevIdent && IsDigit(c)) {
        size_t numEnd = NumberEnd(i, end);
        out.append(m_s, i, numEnd - i);
        i = numEnd;
        if (i < end && IsIdentChar(m_s[i])) out += ' ';
        prevIdent = false;
        continue;
      }
      out += c;
      prevIdent = IsIdentChar(c);
      ++i;
    }
    return out;
  }

 private:
  // "INSERT t(...)" -> "INSERT INTO t(...)": copies the leading blanks and INSERT, and INTO when
  // missing, into out. Returns where the rest of the text begins.
  size_t CopyInsertInto(size_t begin, size_t end, std::string* out) const {
    size_t i = begin;
    while (i < end && IsSpace(m_s[i])) ++i;
    if (!MatchWordAt(m_s, i, "INSERT")) return begin;
    size_t j = i + 6;
    while (j < end && IsSpace(m_s[j])) ++j;
    if (MatchWordAt(m_s, j, "INTO")) return begin;
    out->append(m_s, begin, i + 6 - begin);
    *out += " INTO ";
    return j;
  }

  static bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; b[i]; ++i)
      if (i >= a.size() || std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size();
  }
  bool MatchPrefixNoCase(size_t pos, const char* prefix) const {
    for (size_t i = 0; prefix[i]; ++i)
      if (pos + i >= m_s.size() ||
          std::toupper(static_cast<unsigned char>(m_s[pos + i])) != prefix[i])
        return false;
    return true;
  }

  // End of a numeric literal at pos: digits, an optional fraction, an optional exponent.
  size_t NumberEnd(size_t pos, size_t end) const {
    size_t i = pos;
    while (i < end && IsDigit(m_s[i])) ++i;
    if (i + 1 < end && m_s[i] == '.' && IsDigit(m_s[i + 1])) {
      ++i;
      while (i < end && IsDigit(m_s[i])) ++i;
    }
    if (i < end && (m_s[i] == 'e' || m_s[i] == 'E')) {
      size_t j = i + 1;
      if (j < end && (m_s[j] == '+' || m_s[j] == '-')) ++j;
      if (j < end && IsDigit(m_s[j])) {
        while (j < end && IsDigit(m_s[j])) ++j;
        i = j;
      }
    }
    return i;
  }

  // CONVERT ( type , expr ) starting at pos -> CAST(expr AS type). False when it does not parse.
  bool ConvertAt(size_t pos, size_t end, std::string* cast, size_t* after) {
    size_t i = pos + 7;
    while (i < end && IsSpace(m_s[i])) ++i;
    if (i >= end || m_s[i] != '(') return false;
    size_t typeBegin = i + 1;
    size_t comma = std::string::npos;
    int depth = 0;
    for (size_t j = typeBegin; j < end; ++j) {
      char c = m_s[j];
      if (c == '\'') {
        j = scan::SkipQuotedToEnd(m_s, j, '\'') - 1;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth == 0) {
          if (comma == std::string::npos) return false;
          std::string type = Trim(Run(typeBegin, comma));
          std::string expr = Trim(Run(comma + 1, j));
          *cast = "CAST(" + expr + " AS " + type + ")";
          *after = j + 1;
          return true;
        }
        --depth;
      } else if (c == ',' && depth == 0 && comma == std::string::npos) {
        comma = j;
      }
    }
    return false;
  }

  static std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
  }

  const std::string& m_s;
};

}  // namespace

Dialect DialectFromDbmsName(const std::string& dbmsName) {
  if (dbmsName == "SQLite") return Dialect::kSqlite;
  if (dbmsName == "PostgreSQL") return Dialect::kPostgres;
  return Dialect::kSqlServer;
}

std::string AdaptSql(const std::string& sql, Dialect d) {
  if (d == Dialect::kSqlServer) return sql;
  return Adapter(sql).Run(0, sql.size(), true);
}

}  // namespace zemra::odbc
