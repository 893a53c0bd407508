// CTime and the text forms a driver may hand back for a date-time: SQLite keeps whatever text was
// inserted, so both the ISO form and the US form that the export writes must read back.
#include "platform/odbc/date_time.h"

#include <cctype>

namespace zemra::odbc {

CTime::CTime() : m_year(1970), m_month(1), m_day(1), m_hour(0), m_minute(0), m_second(0) {}

CTime::CTime(int y, int mo, int d, int h, int mi, int s)
    : m_year(y), m_month(mo), m_day(d), m_hour(h), m_minute(mi), m_second(s) {}

int CTime::GetYear() const { return m_year; }
int CTime::GetMonth() const { return m_month; }
int CTime::GetDay() const { return m_day; }
int CTime::GetHour() const { return m_hour; }
int CTime::GetMinute() const { return m_minute; }
int CTime::GetSecond() const { return m_second; }

bool CTime::operator==(const CTime& o) const {
  return m_year == o.m_year && m_month == o.m_month && m_day == o.m_day && m_hour == o.m_hour &&
         m_minute == o.m_minute && m_second == o.m_second;
}

namespace {

// A small cursor over the text; every Read* fails without moving when the text does not fit.
struct Scanner {
  const std::string& text;
  size_t pos = 0;

  bool ReadNumber(int minDigits, int maxDigits, int* out) {
    size_t start = pos;
    int value = 0;
    while (pos < text.size() && pos - start < static_cast<size_t>(maxDigits) &&
           std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos - start < static_cast<size_t>(minDigits)) {
      pos = start;
      return false;
    }
    *out = value;
    return true;
  }
  bool ReadChar(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  void SkipBlanks() {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool AtEnd() const { return pos == text.size(); }
};

int DaysInMonth(int y, int mo) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return mo == 2 && leap ? 29 : kDays[mo - 1];
}

// A day that the calendar has (SQLite keeps "1999-02-30" as it was written; a server refuses it).
bool ValidFields(int y, int mo, int d, int h, int mi, int s) {
  return y >= 1 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 && h <= 23 &&
         mi >= 0 && mi <= 59 && s >= 0 && s <= 61;
}

// "h:m[:s][.fraction]" with one or two digits per field; the fraction is dropped.
bool ReadTime(Scanner& sc, int* h, int* mi, int* s) {
  *s = 0;
  if (!sc.ReadNumber(1, 2, h) || !sc.ReadChar(':') || !sc.ReadNumber(1, 2, mi)) return false;
  if (sc.ReadChar(':')) {
    if (!sc.ReadNumber(1, 2, s)) return false;
    if (sc.ReadChar('.')) {
      int ignored;
      if (!sc.ReadNumber(1, 9, &ignored)) return false;
    }
  }
  return true;
}

}  // namespace

bool ParseDateTimeText(const std::string& raw, CTime* out) {
  size_t first = raw.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  size_t last = raw.find_last_not_of(" \t\r\n");
  std::string text = raw.substr(first, last - first + 1);
  Scanner sc{text};

  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  int a = 0;
  if (!sc.ReadNumber(1, 4, &a)) return false;
  if (sc.ReadChar('-')) {  // ISO: yyyy-mm-dd
    y = a;
    if (!sc.ReadNumber(1, 2, &mo) || !sc.ReadChar('-') || !sc.ReadNumber(1, 2, &d)) return false;
    if (!sc.AtEnd()) {
      if (!sc.ReadChar('T')) {
        if (!sc.ReadChar(' ')) return false;
        sc.SkipBlanks();
      }
      if (!ReadTime(sc, &h, &mi, &s)) return false;
    }
  } else if (sc.ReadChar('/')) {  // US: mm/dd/yyyy
    mo = a;
    if (!sc.ReadNumber(1, 2, &d) || !sc.ReadChar('/') || !sc.ReadNumber(4, 4, &y)) return false;
    if (!sc.AtEnd()) {
      if (!sc.ReadChar(' ')) return false;
      sc.SkipBlanks();
      if (!ReadTime(sc, &h, &mi, &s)) return false;
    }
  } else {
    return false;
  }
  if (!sc.AtEnd() || !ValidFields(y, mo, d, h, mi, s)) return false;
  *out = CTime(y, mo, d, h, mi, s);
  return true;
}

}  // namespace zemra::odbc
