// Duration-unit and link-type codes, and the result-code meanings.
#include "export/codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "export/export_result.h"

namespace zemra::exporting {

// Runs the two code functions over tables of text and expected number, then walks the result
// meanings from 0 to 29 and one step past each end.
TEST(DurationUnitsCode, FirstCharacterOrLeadingNumber) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"", 0},     {"Days", 7}, {"d", 7},   {"D", 7},      {"w", 9},    {"Weeks", 9},
      {"HRS", 5},  {"h", 5},    {"min", 3}, {"Months", 3}, {"e", 8},    {"ED", 8},
      {"12", 12},  {" 12x", 12}, {"-4", -4}, {"+6", 6},    {"x", 0},    {" d", 0},
      {"05", 5},   {"99999999999", 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, DurationUnitsCode(c.text)) << '"' << c.text << '"';
}

// Unmatched text yields the same 0 as "FF"; the near misses "fs", "Fs" and "FS " show that neither
// case nor a trailing blank is forgiven.
TEST(LinkTypeCode, ExactTextCaseIncluded) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"FF", 0}, {"FS", 1}, {"SF", 2}, {"SS", 3}, {"fs", 0},
      {"", 0},   {"FS ", 0}, {"Fs", 0}, {"S", 0},  {"XX", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, LinkTypeCode(c.text)) << '"' << c.text << '"';
}

TEST(ExportResultMeaning, EveryCodeHasItsOwnLine) {
  std::set<std::string> seen;
  for (int code = 0; code <= 29; ++code) {
    std::string m = ExportResultMeaning(code);
    EXPECT_EQ(std::string::npos, m.find('\n'));
    // The insert reports false for a text already in the set, so two codes sharing a meaning fail
    // here, with the later code printed.
    EXPECT_TRUE(seen.insert(m).second) << code;
  }
  EXPECT_EQ(std::string("unknown export result"), ExportResultMeaning(30));
  EXPECT_EQ(std::string("unknown export result"), ExportResultMeaning(-1));
}

}  // namespace zemra::exporting
