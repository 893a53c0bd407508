// Checking exchange texts as numbers, trimming, and quoting them back into SQL.
#include "import/text_values.h"

#include <gtest/gtest.h>

#include "import/value_list.h"

namespace zemra::importing {

// Checks the text helpers on their own, then the value list that builds on them. Tables of
// accepted and refused texts fix the number format.
TEST(IsNumericLiteral, AcceptsOnlyWholeLiterals) {
  for (const char* yes : {"0", "-1", "12.5", "-0.000001", "1e5", "1E+20", "2.5e-3", "0012"}) {
    EXPECT_TRUE(IsNumericLiteral(yes)) << yes;
  }
  // The last entry is a digit outside ASCII; its bytes do not lie between '0' and '9'.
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
  // Three quote characters become two apostrophes each, six in all.
  EXPECT_EQ(EscapeQuotes("'\"'"), "''''''");
  EXPECT_EQ(EscapeQuotes("Größe ü"), "Größe ü");
}

TEST(ValueList, WritesEachFormAndRefusesBadNumbers) {
  ValueList values;
  // Text doubles the apostrophe in a'b itself, while Escaped writes c''d as it stands; passing
  // that to Text would double it twice.
  values.Own("5").Number("-1.5e3").Text("a'b").Escaped("c''d").Date("").Date("03/07/1999 8:5:0");
  EXPECT_EQ(values.Joined(), "5,-1.5e3,'a''b','c''d',NULL,'03/07/1999 8:5:0'");
  EXPECT_THROW(ValueList().Number(""), CInvalidValue);
  EXPECT_THROW(ValueList().Number("1);DELETE FROM task;--"), CInvalidValue);
  // The check does not trim, so a caller has to remove blanks first.
  EXPECT_THROW(CheckedNumber("7 "), CInvalidValue);
  EXPECT_EQ(CheckedNumber("7"), "7");
}

}  // namespace zemra::importing
