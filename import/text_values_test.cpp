// Reading exchange texts as numbers, trimming, and quoting them back into SQL.
#include "import/text_values.h"

#include <gtest/gtest.h>

#include <limits>

#include "import/value_list.h"

TEST(ReadInteger, ReadsTheLeadingInteger) {
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"", 0},         {"abc", 0},        {"-", 0},          {"  42", 42},       {"\t\n7x", 7},
      {"+5", 5},       {"-12", -12},      {"007", 7},        {"12.9", 12},       {"3e5", 3},
      {"1 2", 1},      {"- 3", 0},        {"--3", 0},        {"  -0", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(IsNumericLiteral, AcceptsOnlyWholeLiterals) {
  for (const char* yes : {"0", "-1", "12.5", "-0.000001", "1e5", "1E+20", "2.5e-3", "0012"}) {
    EXPECT_TRUE(IsNumericLiteral(yes)) << yes;
  }
  for (const char* no : {"", " 1", "1 ", "+1", ".5", "5.", "1e", "1e+", "--1", "0x10", "1,5", "NULL",
                         "1;DROP TABLE task", "1)--", "1 or 1=1", "nan", "inf", "१"}) {
    EXPECT_FALSE(IsNumericLiteral(no)) << no;
  }
}

TEST(Trim, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim(" \t\r\n "), "");
  EXPECT_EQ(Trim("  Standard \t"), "Standard");
  EXPECT_EQ(Trim("a b"), "a b");
  EXPECT_EQ(Trim("\n8\r\n"), "8");
}

TEST(EscapeQuotes, DoublesApostrophesAndTurnsDoubleQuotesIntoThem) {
  EXPECT_EQ(EscapeQuotes(""), "");
  EXPECT_EQ(EscapeQuotes("plain"), "plain");
  EXPECT_EQ(EscapeQuotes("O'Brien"), "O''Brien");
  EXPECT_EQ(EscapeQuotes("say \"hi\""), "say ''hi''");
  EXPECT_EQ(EscapeQuotes("'\"'"), "''''''");
  EXPECT_EQ(EscapeQuotes("Größe ü"), "Größe ü");
}

TEST(SqlText, QuotesAndDoublesApostrophesOnly) {
  EXPECT_EQ(SqlText(""), "''");
  EXPECT_EQ(SqlText("it's"), "'it''s'");
  EXPECT_EQ(SqlText("x'); DROP TABLE task;--"), "'x''); DROP TABLE task;--'");
  EXPECT_EQ(SqlText("\"q\" \\"), "'\"q\" \\'");
}

TEST(ValueList, WritesEachFormAndRefusesBadNumbers) {
  ValueList values;
  values.Own("5").Number("-1.5e3").Text("a'b").Escaped("c''d").Date("").Date("03/07/1999 8:5:0");
  EXPECT_EQ(values.Joined(), "5,-1.5e3,'a''b','c''d',NULL,'03/07/1999 8:5:0'");
  EXPECT_THROW(ValueList().Number(""), CInvalidValue);
  EXPECT_THROW(ValueList().Number("1);DELETE FROM task;--"), CInvalidValue);
  EXPECT_THROW(CheckedNumber("7 "), CInvalidValue);
  EXPECT_EQ(CheckedNumber("7"), "7");
}
