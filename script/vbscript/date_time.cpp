// Calendar arithmetic on automation dates, and their US texts.
#include "script/vbscript/date_time.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/com/civil_days.h"

namespace zemra::script::vbscript {
namespace {

// Converts between automation date serials, calendar fields and US text. SplitDate turns a serial
// into a DateParts, from which FormatDate and FormatDateNamed build their texts; MakeDate and
// MakeTime go the other way, and CombineDateTime joins their results. ParseDate cuts text into
// tokens, takes out the time, decides which number is month, day and year, and hands the checked
// fields to those same builders. Calendar work is done in days since 1970, with kSerialOf1970
// bridging to the automation epoch. No state is kept between calls.
void CivilFromDays(long z, int* y, int* m, int* d) {
  long year = 0;
  unsigned month = 0, day = 0;
  com::CivilFromDays(z, &year, &month, &day);
  *y = static_cast<int>(year);
  *m = static_cast<int>(month);
  *d = static_cast<int>(day);
}

// Subtracted to go from a serial to days since 1970, added to go back: serial 37623 is day 12054,
// 2 January 2003.
const long kSerialOf1970 = 25569;  // 1970-01-01 as an automation date

// In calendar order, as the index is the month number less one. MonthFromWord also matches typed
// names against this table.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Widens byte by byte, which is right for the ASCII texts built here but would garble multi-byte
// characters.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// With seconds the clock has 12 hours, so hour 0 gives "12:00:00 AM" and hour 12 "12:00:00 PM";
// without them it has 24 hours and no AM or PM.
std::string TimeText(const DateParts& p, bool seconds) {
  int h = p.hour % 12;
  if (h == 0) h = 12;
  char buf[32];
  if (seconds)
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h, p.minute, p.second, p.hour < 12 ? "AM" : "PM");
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
  return buf;
}

std::string ShortDateText(const DateParts& p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/%d/%d", p.month, p.day, p.year);
  return buf;
}

}  // namespace

DateParts SplitDate(double date) {
  DateParts p;
  // Truncation towards zero keeps the fraction counting forward for negative dates: -1.5 gives day
  // -1 and 0.5, noon on 29 December 1899.
  double day = std::trunc(date);
  double frac = std::fabs(date - day);
  long seconds = std::lround(frac * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += date < 0 ? -1 : 1;
  }
  const long days = static_cast<long>(day) - kSerialOf1970;
  CivilFromDays(days, &p.year, &p.month, &p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  // C++ remainders take the sign of the dividend, so 7 is added before the offset. Day 0 gives 4
  // and weekday 5, Thursday; day -1 gives (-1 + 11) % 7 = 3 and weekday 4, Wednesday.
  long w = (days % 7 + 7 + 4) % 7;  // 1970-01-01 was a Thursday (4, counting Sunday as 0)
  p.weekday = static_cast<int>(w) + 1;
  p.dayOfYear = static_cast<int>(days - com::DaysFromCivil(p.year, 1, 1)) + 1;
  return p;
}

// Two-digit years are widened first (29 is 2029, 30 is 1930), then months are carried into the
// year, then days are added to the first of the resulting month. *out is left alone on failure.
bool MakeDate(int year, int month, int day, double* out) {
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  long y = year;
  long m = month - 1;
  // Rounds the carry down for negative months too. Month 0 makes m -1, and (11 + 1) / 12 takes off
  // one year; the next line turns -1 into 11, December.
  y += m >= 0 ? m / 12 : -((11 - m) / 12);
  m = ((m % 12) + 12) % 12;
  if (y < 100 || y > 9999) return false;
  const long days = com::DaysFromCivil(y, static_cast<unsigned>(m + 1), 1) + (day - 1);
  const double serial = static_cast<double>(days + kSerialOf1970);
  // The carried-over day may still leave the range.
  if (serial < -657434 || serial > 2958465) return false;
  *out = serial;
  return true;
}

// The double factors keep the products from overflowing int and the division from dropping the
// fraction.
double MakeTime(int hour, int minute, int second) {
  return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// The fraction counts forward from midnight even when the serial is negative, so it must push the
// value away from zero: day -1 at noon is -1.5, which SplitDate reads back as the same moment.
double CombineDateTime(double day, double time) {
  if (day < 0) return day - time;
  return day + time;
}

std::u16string FormatDate(double date) {
  const DateParts p = SplitDate(date);
  const bool hasDate = std::trunc(date) != 0;
  const bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
  // The zero date has no date part to show: midnight of it reads as a time.
  if (!hasDate) return Widen(TimeText(p, true));
  if (!hasTime) return Widen(ShortDateText(p));
  return Widen(ShortDateText(p) + " " + TimeText(p, true));
}

// Format 0 and unknown formats get the general text of FormatDate.
std::u16string FormatDateNamed(double date, int format) {
  const DateParts p = SplitDate(date);
  switch (format) {
    case 1: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s, %s %d, %d", kDays[p.weekday - 1], kMonths[p.month - 1], p.day, p.year);
      return Widen(buf);
    }
    case 2: return Widen(ShortDateText(p));
    case 3: return Widen(TimeText(p, true));
    case 4: return Widen(TimeText(p, false));
    default: return FormatDate(date);
  }
}

// Needs a month of 1 or more; larger values wrap, so 13 is January again.
std::u16string MonthName(int month, bool abbreviate) {
  std::string name = kMonths[(month - 1) % 12];
  return Widen(abbreviate ? name.substr(0, 3) : name);
}

std::u16string WeekdayName(int weekday, bool abbreviate) {
  std::string name = kDays[(weekday - 1) % 7];
  return Widen(abbreviate ? name.substr(0, 3) : name);
}

namespace {

// One piece of the text being parsed. digits counts the characters typed, leading zeros included,
// because ParseDate tells a year by its width as well as its value.
struct Token {
  enum Kind { kNumber, kWord, kSep } kind = kNumber;
  long number = 0;
  int digits = 0;
  std::string word;
  char sep = 0;
};

// Takes a lower-case word and accepts a prefix of three letters or more, so "sep", "sept" and
// "september" all give 9. Returns 0 for no match.
int MonthFromWord(const std::string& w) {
  if (w.size() < 3) return 0;
  for (int i = 0; i < 12; ++i) {
    std::string m = kMonths[i];
    std::string lower;
    for (char c : m) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.compare(0, w.size(), w) == 0) return i + 1;
  }
  return 0;
}

bool IsDayWord(const std::string& w) {
  for (const char* d : kDays) {
    std::string lower;
    for (const char* c = d; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (w.size() >= 3 && lower.compare(0, w.size(), w) == 0) return true;
  }
  return false;
}

}  // namespace

// Works in three stages: tokens, then time and date numbers apart, then the meaning of the date
// numbers by their count, width and size. *out is written only on success.
bool ParseDate(const std::u16string& text, double* out) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < text.size();) {
    char16_t c = text[i];
    if (c == ' ' || c == '\t' || c == ',') {
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9') {
      Token t;
      t.kind = Token::kNumber;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Digits past the ninth are counted but not added, which keeps number within a 32-bit
        // long; such a value is then refused by the range checks.
        if (t.digits < 9) t.number = t.number * 10 + (text[i] - '0');
        ++t.digits;
        ++i;
      }
      tokens.push_back(t);
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      Token t;
      t.kind = Token::kWord;
      while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) {
        t.word += static_cast<char>(std::tolower(static_cast<int>(text[i])));
        ++i;
      }
      tokens.push_back(t);
    } else if (c == '/' || c == '-' || c == ':' || c == '.') {
      Token t;
      t.kind = Token::kSep;
      t.sep = static_cast<char>(c);
      tokens.push_back(t);
      ++i;
    } else {
      return false;
    }
  }
  if (tokens.empty()) return false;

  // Pull out the time: numbers joined by ':' with an optional AM/PM word.
  std::vector<long> dateNumbers;
  std::vector<int> dateDigits;
  int month = 0;
  bool haveTime = false;
  long hour = 0, minute = 0, second = 0;
  int ampm = 0;  // 1 AM, 2 PM
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Token::kNumber && i + 1 < tokens.size() && tokens[i + 1].kind == Token::kSep &&
        tokens[i + 1].sep == ':') {
      if (haveTime) return false;
      haveTime = true;
      hour = t.number;
      if (i + 2 >= tokens.size() || tokens[i + 2].kind != Token::kNumber) return false;
      minute = tokens[i + 2].number;
      i += 2;
      if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::kSep && tokens[i + 1].sep == ':' &&
          tokens[i + 2].kind == Token::kNumber) {
        second = tokens[i + 2].number;
        i += 2;
      }
      continue;
    }
    if (t.kind == Token::kWord) {
      if (t.word == "am" || t.word == "a") {
        ampm = 1;
        // With no colon before it, the marker claims the latest plain number as the hour:
        // "1/2/2003 10 PM" collects 1, 2, 2003, 10 and gives up the 10. Both vectors shrink
        // together since they are read by the same index.
        if (!haveTime && !dateNumbers.empty()) {  // "10 AM"
          haveTime = true;
          hour = dateNumbers.back();
          dateNumbers.pop_back();
          dateDigits.pop_back();
        }
        continue;
      }
      if (t.word == "pm" || t.word == "p") {
        ampm = 2;
        if (!haveTime && !dateNumbers.empty()) {
          haveTime = true;
          hour = dateNumbers.back();
          dateNumbers.pop_back();
          dateDigits.pop_back();
        }
        continue;
      }
      if (IsDayWord(t.word)) continue;
      int m = MonthFromWord(t.word);
      if (m == 0 || month != 0) return false;
      month = m;
      continue;
    }
    if (t.kind == Token::kNumber) {
      dateNumbers.push_back(t.number);
      dateDigits.push_back(t.digits);
      continue;
    }
    // Separators between date numbers are accepted as they come.
  }
  if (ampm != 0) {
    if (!haveTime || hour < 1 || hour > 12) return false;
    // 12 AM is hour 0 and 12 PM stays 12, while 10 PM becomes 22.
    if (ampm == 1 && hour == 12) hour = 0;
    if (ampm == 2 && hour != 12) hour += 12;
  }
  if (haveTime && (hour > 23 || minute > 59 || second > 59)) return false;

  // Stays 0 for a text with a time alone, so "10:30 PM" yields just the fraction of a day.
  double day = 0;
  if (!dateNumbers.empty() || month != 0) {
    long y = 0, m = 0, d = 0;
    if (month != 0) {
      // "Jan 2, 2003", "2 January 2003", "January 2003"
      m = month;
      if (dateNumbers.size() == 2) {
        d = dateNumbers[0];
        y = dateNumbers[1];
        // A first number above 31 cannot be a day, so "2003 Jan 2" is read with the year in front.
        if (d > 31) std::swap(d, y);
      } else if (dateNumbers.size() == 1) {
        if (dateNumbers[0] > 31) {
          y = dateNumbers[0];
          d = 1;
        } else {
          d = dateNumbers[0];
          // The clock's seconds since 1970 become days and then a serial, so that SplitDate can
          // give the current year.
          DateParts now = SplitDate(static_cast<double>(std::time(nullptr)) / 86400.0 + kSerialOf1970);
          y = now.year;
        }
      } else {
        return false;
      }
    } else if (dateNumbers.size() == 3) {
      // Width decides, not value: a first number of three or more digits is a year, otherwise the
      // order is month, day, year.
      if (dateDigits[0] >= 3) {  // 2003-01-02
        y = dateNumbers[0];
        m = dateNumbers[1];
        d = dateNumbers[2];
      } else {
        m = dateNumbers[0];
        d = dateNumbers[1];
        y = dateNumbers[2];
        if (m > 12 && d <= 12) std::swap(m, d);  // 13/1/2003: the only reading that is a date
      }
    } else if (dateNumbers.size() == 2) {
      DateParts now = SplitDate(static_cast<double>(std::time(nullptr)) / 86400.0 + kSerialOf1970);
      if (dateNumbers[1] > 31 || dateDigits[1] >= 3) {  // 1/2003
        m = dateNumbers[0];
        d = 1;
        y = dateNumbers[1];
      } else {
        m = dateNumbers[0];
        d = dateNumbers[1];
        y = now.year;
      }
    } else {
      return false;
    }
    if (m < 1 || m > 12 || d < 1) return false;
    // The century has to be settled before the leap-year test: "2/29/00" is checked as 2000 and
    // accepted.
    if (y < 100) y += y < 30 ? 2000 : 1900;
    static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // MakeDate would carry a surplus day into the next month, turning 30 February into March, so
    // impossible days are refused here.
    if (d > kMonthDays[m - 1]) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && d == 29 && !leap) return false;
    if (!MakeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), &day)) return false;
  } else if (!haveTime) {
    // Reached by texts with neither date numbers, month nor time, such as a lone "Monday".
    return false;
  }
  *out = CombineDateTime(day, MakeTime(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second)));
  return true;
}

}  // namespace zemra::script::vbscript
