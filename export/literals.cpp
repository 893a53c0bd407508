// Value forms of the export statements.
#include "export/literals.h"

#include <charconv>
#include <cmath>

namespace zemra::exporting {

using zemra::odbc::CTime;

namespace {

// Appends v in decimal, at least minDigits digits (zeros in front), a minus when negative.
void AppendNumber(std::string* out, int v, int minDigits) {
  char digits[16];
  int n = 0;
  unsigned magnitude = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) *out += '-';
  for (int i = n; i < minDigits; ++i) *out += '0';
  while (n > 0) *out += digits[--n];
}

}  // namespace

std::string FormatDateTime(const CTime& t) {
  // "%02d/%02d/%02d %d:%d:%d" written out by hand: every date of every row passes through here.
  std::string text;
  text.reserve(20);
  AppendNumber(&text, t.GetMonth(), 2);
  text += '/';
  AppendNumber(&text, t.GetDay(), 2);
  text += '/';
  AppendNumber(&text, t.GetYear(), 2);
  text += ' ';
  AppendNumber(&text, t.GetHour(), 1);
  text += ':';
  AppendNumber(&text, t.GetMinute(), 1);
  text += ':';
  AppendNumber(&text, t.GetSecond(), 1);
  return text;
}

std::string DateLiteral(const std::string& text) {
  if (text.find("01/01/1970") != std::string::npos) return "NULL";
  return "'" + text + "'";
}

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

}  // namespace zemra::exporting
