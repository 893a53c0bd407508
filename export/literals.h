// How the export writes values into its statements: the date-time text, the date literal and the
// number forms. Every value of every export insert goes through one of these or QuoteSqlText.
#pragma once

#include <string>

#include "platform/com/types.h"
#include "platform/odbc/date_time.h"

namespace zemra::exporting {

using zemra::odbc::CTime;

// Returns "MM/DD/YYYY h:m:s": month and day with two digits, time fields without leading zeros
// (7 March 1999 08:05:00 gives "03/07/1999 8:5:0").
std::string FormatDateTime(const CTime& t);
// Returns NULL when text holds "01/01/1970" anywhere (a NULL date-time reads as that day), else 'text'.
std::string DateLiteral(const std::string& text);

// Returns DateLiteral(FormatDateTime(t)).
std::string DateValue(const CTime& t);
// Returns the decimal form, with a leading minus when negative.
std::string IntegerValue(long v);
// Returns fixed-point with six decimals (12.5 gives "12.500000"), independent of the C locale.
std::string DoubleValue(double v);
// Returns "1" for any true value, "0" for false.
std::string FlagValue(BOOL v);

// Returns v, or 0 when v is below 0 or not a finite number (money values of tasks and resources).
double ClampMoney(double v);
// Returns v, or 0 when v is above 100 (negative percentages are kept).
long ClampPercent(long v);

}  // namespace zemra::exporting
