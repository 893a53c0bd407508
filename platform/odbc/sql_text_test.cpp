// Text values as SQL string literals: only the apostrophe is doubled, everything else is kept.
#include "platform/odbc/sql_text.h"

#include <gtest/gtest.h>

namespace zemra::odbc {

TEST(QuoteSqlText, DoublesApostrophesNothingElseTouched) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "''"},
      {"O'Brien", "'O''Brien'"},
      {"''", "''''''"},
      {"x'); DROP TABLE task_information; --", "'x''); DROP TABLE task_information; --'"},
      {"\"q\" \\", "'\"q\" \\'"},
      {"Zo\xC3\xAB", "'Zo\xC3\xAB'"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, QuoteSqlText(c.in)) << c.in;
}

TEST(QuoteSqlText, KeepsEmbeddedNulInsideTheQuotes) {
  std::string in("a\0b'", 4);
  EXPECT_EQ(std::string("'a\0b'''", 7), QuoteSqlText(in));
}

}  // namespace zemra::odbc
