// A timestamp exactly as the database holds it: broken-down fields, no time zone conversion.
// Default construction gives the value a NULL date-time reads as: 1970-01-01 00:00:00.
#pragma once

#include <string>

namespace zemra::odbc {

class CTime {
 public:
  CTime();  // 1970-01-01 00:00:00
  CTime(int y, int mo, int d, int h, int mi, int s);

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;

  bool operator==(const CTime& other) const;
  bool operator!=(const CTime& other) const { return !(*this == other); }

 private:
  int m_year, m_month, m_day, m_hour, m_minute, m_second;
};

// Parses a date-time that a driver returned as text: ISO ("1999-03-07 08:05:00", 'T' allowed,
// fractions ignored, a bare date meaning midnight) or the US form ("03/07/1999 8:5:0", time optional).
// Returns false and leaves *out alone when the text is neither, or names no calendar day
// (30 February, 31 April, 29 February of a common year).
bool ParseDateTimeText(const std::string& text, CTime* out);

}  // namespace zemra::odbc
