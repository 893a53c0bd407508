// Value forms of the export statements.
#include "export/literals.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/odbc/sql_text.h"

std::string FormatDateTime(const CTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %d:%d:%d", t.GetMonth(), t.GetDay(), t.GetYear(),
                t.GetHour(), t.GetMinute(), t.GetSecond());
  return buf;
}

std::string DateLiteral(const std::string& text) {
  if (text.find("01/01/1970") != std::string::npos) return "NULL";
  return "'" + text + "'";
}

std::string TextLiteral(const std::string& text) { return QuoteSqlText(text); }

std::string DateValue(const CTime& t) { return DateLiteral(FormatDateTime(t)); }

std::string IntegerValue(long v) { return std::to_string(v); }

std::string DoubleValue(double v) {
  // printf's %f would follow LC_NUMERIC and could write a decimal comma into the SQL.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (res.ec != std::errc()) return "0.000000";
  return std::string(buf, res.ptr);
}

std::string FlagValue(BOOL v) { return v ? "1" : "0"; }

double ClampMoney(double v) {
  // An infinity would be written as "inf", which no back end takes as a number.
  if (!std::isfinite(v) || v < 0) return 0;
  return v;
}

long ClampPercent(long v) { return v > 100 ? 0 : v; }

long LeadingInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (negative) {
      if (value < (LONG_MIN + digit) / 10) return LONG_MIN;
      value = value * 10 - digit;
    } else {
      if (value > (LONG_MAX - digit) / 10) return LONG_MAX;
      value = value * 10 + digit;
    }
  }
  return value;
}
