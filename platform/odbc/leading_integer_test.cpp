// The leading integer of database texts: maximum-query answers, code and flag columns.
#include "platform/odbc/leading_integer.h"

#include <gtest/gtest.h>

#include <limits>

namespace zemra::odbc {

// Runs a table of texts through LeadingInteger, from empty and digitless ones to values just past
// either 64-bit limit.
TEST(LeadingInteger, ReadsTheIntegerAtTheStart) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    // The literal "\xA0" "5" is split because the hex escape would otherwise take in the 5.
    const char* text;
    // 9223372036854775808 is one past kMax and saturates, while -9223372036854775808 is kMin
    // itself, reached exactly.
    int64_t value;
  } cases[] = {
      {"", 0},         {"abc", 0},        {"x", 0},          {"-", 0},           {"41", 41},
      {"  42", 42},    {" 8", 8},         {"\t\n7x", 7},     {"\v\f\r9", 9},     {"+5", 5},
      {"-12", -12},    {"007", 7},        {"12.9", 12},      {"7.0", 7},         {"3e5", 3},
      {"1 2", 1},      {"- 3", 0},        {"--3", 0},        {"  -0", 0},        {"\xA0" "5", 0},
      {"9223372036854775807", kMax},      {"9223372036854775808", kMax},
      {"99999999999999999999", kMax},     {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},     {"-99999999999999999999", kMin},
  };
  // EXPECT_EQ lets the remaining cases run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace zemra::odbc
