// Script splitting, and that every embedded script is there and splits into the expected statements.
#include "schema/sql_script.h"

#include <gtest/gtest.h>

#include "schema/schema.h"

namespace zemra::schema {

// One script exercises the rules together: a ";" in a comment, ";" and "--" in a literal, a
// doubled quote, a blank statement and a last one without ";".
TEST(SplitSqlScript, SplitsOnSemicolonsOutsideLiteralsAndDropsComments) {
  std::vector<std::string> got = SplitSqlScript(
      "-- header; not a statement\n"
      "CREATE TABLE t (a int);\n\n"
      "INSERT INTO t VALUES ('a;b -- c', 'it''s; fine'); -- trailing\n"
      "  ;\n"
      "SELECT 1");
  std::vector<std::string> want = {"CREATE TABLE t (a int)",
                                   "INSERT INTO t VALUES ('a;b -- c', 'it''s; fine')", "SELECT 1"};
  EXPECT_EQ(got, want);
}

TEST(SchemaText, EveryBackendHasBothKindsWithNineTables) {
  for (const char* backend : {"sqlite", "postgresql"}) {
    for (SchemaKind kind : {SchemaKind::kProduct, SchemaKind::kExchange}) {
      int tables = 0;
      // SplitSqlScript trims and drops comments, so a statement begins with its first keyword and
      // rfind at position 0 is a prefix test; CREATE INDEX is not counted.
      for (const std::string& s : SplitSqlScript(SchemaText(backend, kind)))
        if (s.rfind("CREATE TABLE", 0) == 0) ++tables;
      EXPECT_EQ(tables, 9) << backend;
    }
  }
  EXPECT_FALSE(SampleText().empty());
  EXPECT_TRUE(SchemaText("sqlserver", SchemaKind::kProduct).empty());
}

}  // namespace zemra::schema
