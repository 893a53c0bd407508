// ParameterizeSql: which numbers become markers, with what values, and what is left as written.
#include "platform/odbc/sql_params.h"

#include <gtest/gtest.h>

namespace zemra::odbc {

namespace {

struct Case {
  const char* sql;
  const char* text;
  std::vector<std::string> params;  // texts of the parameters, in order
};

TEST(ParameterizeSql, ReplacesOnlyComparedNumbers) {
  const Case cases[] = {
      {"SELECT [proj_id],[task_id] FROM [dbo].[assignment] WHERE proj_id = 1 AND task_id = 57",
       "SELECT [proj_id],[task_id] FROM [dbo].[assignment] WHERE proj_id = ? AND task_id = ?",
       {"1", "57"}},
      {"SELECT max(TaskUniqueID) FROM task_information", "SELECT max(TaskUniqueID) FROM task_information",
       {}},
      {"SELECT a FROM t WHERE a<>3 AND b!=4 AND c<=5 AND d>=6 AND e<7 AND f>8",
       "SELECT a FROM t WHERE a<>? AND b!=? AND c<=? AND d>=? AND e<? AND f>?",
       {"3", "4", "5", "6", "7", "8"}},
      // negative numbers and decimals become one parameter each; subtraction stays as written
      {"SELECT a FROM t WHERE a = -5 AND b = 2.50 AND c = d-1", "SELECT a FROM t WHERE a = ? AND b = ? AND c = d-1",
       {"-5", "2.50"}},
      // numbers inside literals, quoted and bracketed names, identifiers and comments stay
      {"SELECT a FROM t WHERE n = 'x = 5' AND \"c = 1\" = 2 AND [d = 3] = 4 AND col1 = 6",
       "SELECT a FROM t WHERE n = 'x = 5' AND \"c = 1\" = ? AND [d = 3] = ? AND col1 = ?", {"2", "4", "6"}},
      {"SELECT a FROM t WHERE n = 'it''s = 5' AND m = 1", "SELECT a FROM t WHERE n = 'it''s = 5' AND m = ?",
       {"1"}},
      {"SELECT a FROM t -- a = 5\nWHERE b = 1 /* c = 2 */", "SELECT a FROM t -- a = 5\nWHERE b = ? /* c = 2 */",
       {"1"}},
      // numbers that are not compared: select lists, IN lists, type sizes, positions, qualified names
      {"SELECT 1, CONVERT(varchar(255), a) FROM t WHERE a IN (1, 2) ORDER BY 1",
       "SELECT 1, CONVERT(varchar(255), a) FROM t WHERE a IN (1, 2) ORDER BY 1", {}},
      {"SELECT a FROM t WHERE x = t.5", "SELECT a FROM t WHERE x = t.5", {}},
      // a number glued to a word keeps a blank after its marker
      {"SELECT a FROM t WHERE projectid=5and b = 1", "SELECT a FROM t WHERE projectid=? and b = ?", {"5", "1"}},
      // beyond 64 bits, and exponents, stay as written
      {"SELECT a FROM t WHERE a = 99999999999999999999 AND b = 1e5",
       "SELECT a FROM t WHERE a = 99999999999999999999 AND b = 1e5", {}},
      // other operators ending in = or > are no comparison
      {"SELECT a FROM t WHERE j->1 = 2", "SELECT a FROM t WHERE j->1 = ?", {"2"}},
  };
  for (const Case& c : cases) {
    ParameterizedSql p = ParameterizeSql(c.sql);
    EXPECT_EQ(p.text, c.text) << c.sql;
    std::vector<std::string> texts;
    for (const SqlParam& param : p.params) texts.push_back(param.text);
    EXPECT_EQ(texts, c.params) << c.sql;
  }
}

TEST(ParameterizeSql, IntegersCarryTheirValueAndWidth) {
  ParameterizedSql p =
      ParameterizeSql("SELECT a FROM t WHERE a = -2147483648 AND b = 2147483648 AND c = 007 AND d = 1.5");
  ASSERT_EQ(p.params.size(), 4u);
  EXPECT_EQ(p.params[0].kind, SqlParam::Kind::kInt32);
  EXPECT_EQ(p.params[0].intValue, -2147483648LL);
  EXPECT_EQ(p.params[1].kind, SqlParam::Kind::kInt64);
  EXPECT_EQ(p.params[1].intValue, 2147483648LL);
  EXPECT_EQ(p.params[2].intValue, 7);
  EXPECT_EQ(p.params[3].kind, SqlParam::Kind::kDecimal);
}

}  // namespace

}  // namespace zemra::odbc
