// Date-time text as drivers return it: ISO with or without fractions, and the export's US form.
#include "platform/odbc/date_time.h"

#include <gtest/gtest.h>

namespace zemra::odbc {

TEST(CTime, DefaultIsTheNullValue) {
  CTime t;
  EXPECT_EQ(t, CTime(1970, 1, 1, 0, 0, 0));
}

TEST(ParseDateTimeText, AcceptsIsoAndUsForms) {
  struct Case {
    const char* text;
    CTime expected;
  } cases[] = {
      {"1999-03-07 08:05:00", CTime(1999, 3, 7, 8, 5, 0)},
      {"1999-03-07T08:05:09", CTime(1999, 3, 7, 8, 5, 9)},
      {"1999-03-07 08:05:00.123", CTime(1999, 3, 7, 8, 5, 0)},
      {"1999-03-07", CTime(1999, 3, 7, 0, 0, 0)},
      {"2024-12-31 23:59", CTime(2024, 12, 31, 23, 59, 0)},
      {"03/07/1999 8:5:0", CTime(1999, 3, 7, 8, 5, 0)},
      {"12/31/2001 23:59:59", CTime(2001, 12, 31, 23, 59, 59)},
      {"03/07/1999", CTime(1999, 3, 7, 0, 0, 0)},
      {"  01/01/1970 0:0:0 ", CTime(1970, 1, 1, 0, 0, 0)},
      {"2000-02-29", CTime(2000, 2, 29, 0, 0, 0)},  // leap years: every 4th, every 400th
      {"02/29/2024 1:2:3", CTime(2024, 2, 29, 1, 2, 3)},
      {"1999-04-30", CTime(1999, 4, 30, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    CTime t(1, 1, 1, 1, 1, 1);
    ASSERT_TRUE(ParseDateTimeText(c.text, &t)) << c.text;
    EXPECT_EQ(t, c.expected) << c.text;
  }
}

TEST(ParseDateTimeText, RefusesOtherTextAndLeavesTheValue) {
  for (const char* text : {"", "   ", "hello", "1999-13-01", "13/01/1999", "1999-03-07 25:00:00",
                           "03/07/99", "1999-03-07 08:05:00 junk", "1999/03/07",
                           // no calendar day: reads as the NULL value like any other non-date
                           "1999-02-30 08:00:00", "04/31/1999", "1999-02-29", "1900-02-29",
                           "02/30/2000 0:0:0", "1999-06-31", "1999-01-32"}) {
    CTime t(2000, 2, 2, 2, 2, 2);
    EXPECT_FALSE(ParseDateTimeText(text, &t)) << text;
    EXPECT_EQ(t, CTime(2000, 2, 2, 2, 2, 2)) << text;
  }
}

}  // namespace zemra::odbc
