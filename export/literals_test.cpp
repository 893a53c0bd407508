// The value forms of the export statements: date-time text, date literals, numbers, clamps.
#include "export/literals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace zemra::exporting {

using zemra::odbc::CTime;

// Pins the exact text of each value form, because these strings go straight into the SQL of the
// inserts. Expected values are literals, except in this first test, which compares the handwritten
// date formatter with snprintf over several dates. The cases sit mostly on borders, where a small
// change in a condition would show.
TEST(FormatDateTime, WritesWhatTheCFormatWould) {
  for (const CTime& t : {CTime(1999, 3, 7, 8, 5, 0), CTime(2024, 12, 31, 23, 59, 59), CTime(),
                         CTime(2000, 1, 9, 0, 0, 9), CTime(2037, 10, 10, 10, 10, 10),
                         CTime(1971, 6, 30, 12, 30, 45)}) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%02d/%02d/%02d %d:%d:%d", t.GetMonth(), t.GetDay(),
                  t.GetYear(), t.GetHour(), t.GetMinute(), t.GetSecond());
    EXPECT_EQ(expected, FormatDateTime(t));
  }
}

TEST(FormatDateTime, TwoDigitDateFieldsBareTimeFields) {
  EXPECT_EQ("03/07/1999 8:5:0", FormatDateTime(CTime(1999, 3, 7, 8, 5, 0)));
  EXPECT_EQ("12/31/2024 23:59:59", FormatDateTime(CTime(2024, 12, 31, 23, 59, 59)));
  EXPECT_EQ("01/01/1970 0:0:0", FormatDateTime(CTime()));
}

TEST(DateLiteral, NullForAnyTimeOnTheFirstOf1970) {
  EXPECT_EQ("NULL", DateValue(CTime()));
  EXPECT_EQ("NULL", DateValue(CTime(1970, 1, 1, 9, 30, 0)));
  // Near misses: the next day, and 1 November, whose text shares all but its first character with
  // the NULL marker.
  EXPECT_EQ("'01/02/1970 0:0:0'", DateValue(CTime(1970, 1, 2, 0, 0, 0)));
  EXPECT_EQ("'11/01/1970 0:0:0'", DateValue(CTime(1970, 11, 1, 0, 0, 0)));
  EXPECT_EQ("'05/05/1999 8:0:0'", DateValue(CTime(1999, 5, 5, 8, 0, 0)));
  // The marker counts anywhere in the text, not just at its start.
  EXPECT_EQ("NULL", DateLiteral("x 01/01/1970 y"));
}

TEST(NumberForms, IntegersDoublesFlags) {
  EXPECT_EQ("-17", IntegerValue(-17));
  EXPECT_EQ("2147483647", IntegerValue(2147483647));
  EXPECT_EQ("12.500000", DoubleValue(12.5));
  EXPECT_EQ("0.000000", DoubleValue(0));
  EXPECT_EQ("0.333333", DoubleValue(1.0 / 3));
  EXPECT_EQ("1234567.125000", DoubleValue(1234567.125));
  EXPECT_EQ("1", FlagValue(TRUE));
  // Any nonzero BOOL counts as true and is written as 1, never as its own number.
  EXPECT_EQ("1", FlagValue(-1));
  EXPECT_EQ("0", FlagValue(FALSE));
}

TEST(Clamps, MoneyAndPercent) {
  EXPECT_EQ(0, ClampMoney(-5.5));
  // NaN compares false with everything, so the below-zero check alone would let it through; the
  // finiteness check catches it.
  EXPECT_EQ(0, ClampMoney(std::nan("")));
  EXPECT_EQ(0, ClampMoney(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(0, ClampMoney(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(7.25, ClampMoney(7.25));
  EXPECT_EQ(0, ClampPercent(150));
  EXPECT_EQ(0, ClampPercent(101));
  // 100 is the last value kept, 101 the first that turns into 0.
  EXPECT_EQ(100, ClampPercent(100));
  EXPECT_EQ(-3, ClampPercent(-3));
}

}  // namespace zemra::exporting
