// Dates as automation dates: days since 30 December 1899, the time of day as the fraction (for
// dates before the epoch the fraction still counts forward from midnight). Texts are those of the
// US English locale, as VBScript gives them there.
#pragma once

#include <string>

namespace zemra::script::vbscript {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 7;  // 1 = Sunday ... 7 = Saturday
  int dayOfYear = 364;
};

// Splits a date into its parts, rounding to the second.
DateParts SplitDate(double date);
// The date of a calendar day, with months and days out of range carried over (month 13 is January
// of the next year, day 0 the last of the previous month), as DateSerial does. False when the year
// leaves 100..9999.
bool MakeDate(int year, int month, int day, double* out);
// The fraction of a day (may be negative or exceed 1 when the parts are out of range).
double MakeTime(int hour, int minute, int second);
// Combines a day serial and a time of day following the sign rule of automation dates.
double CombineDateTime(double day, double time);

// "1/2/2003", "3:04:05 PM", or both, as CStr gives a date.
std::u16string FormatDate(double date);
// FormatDateTime's named formats: 0 general, 1 long date, 2 short date, 3 long time, 4 short time.
std::u16string FormatDateNamed(double date, int format);
// Reads a date or time text as CDate does in the US locale ("1/2/2003", "2003-01-02", "Jan 2, 2003",
// "10:30 PM", "1/2/2003 10:30:00"). False when the text is no date.
bool ParseDate(const std::u16string& text, double* out);

// "January".."December" (abbreviated: "Jan"), "Sunday".."Saturday" ("Sun").
std::u16string MonthName(int month, bool abbreviate);
std::u16string WeekdayName(int weekday, bool abbreviate);

}  // namespace zemra::script::vbscript
