// Which literals of an INSERT become markers, with what values, and what stays as written.
#include "platform/odbc/insert_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zemra::odbc {

namespace {

struct Case {
  const char* sql;
  const char* text;                  // expected parameterised text ("" for none)
  std::vector<std::string> values;   // each parameter: kind letter and value
};

std::string Describe(const SqlParam& p) {
  switch (p.kind) {
    case SqlParam::Kind::kInt32: return "i" + std::to_string(p.intValue);
    case SqlParam::Kind::kInt64: return "l" + std::to_string(p.intValue);
    case SqlParam::Kind::kDecimal: return "x" + p.text;
    case SqlParam::Kind::kText: return "t" + p.text;
  }
  return "";
}

TEST(ParameterizeInsert, WholeLiteralValuesBecomeMarkers) {
  const Case cases[] = {
      {"INSERT t(a,b,c) VALUES(1,'x',2.500000)", "INSERT t(a,b,c) VALUES(?,?,CAST(? AS NUMERIC))",
       {"i1", "tx", "x2.500000"}},
      {"INSERT t(a,b) VALUES(-5, 'it''s ''q''')", "INSERT t(a,b) VALUES(?, ?)", {"i-5", "tit's 'q'"}},
      {"INSERT t(a,b,c) VALUES('',NULL,'h\xc3\xa9')", "INSERT t(a,b,c) VALUES(?,NULL,?)", {"t", "th\xc3\xa9"}},
      {"insert into t values (9999999999 , '0012')", "insert into t values (? , ?)",
       {"l9999999999", "t0012"}},
      // CONVERT's value is bound, its type and sizes are not.
      {"INSERT t(p,q) VALUES(CONVERT(smallint,-3),CONVERT(varchar(10),'ab'))",
       "INSERT t(p,q) VALUES(CONVERT(smallint,?),CONVERT(varchar(10),?))", {"i-3", "tab"}},
      // Names, expressions, exponents, huge integers and glued words stay as written.
      {"INSERT [dbo].[t2](a1,b) VALUES(1+2,3)", "INSERT [dbo].[t2](a1,b) VALUES(1+2,?)", {"i3"}},
      {"INSERT t(a,b,c) VALUES(1e5,99999999999999999999,x1)", "", {}},
      {"INSERT t(a)VALUES(upper('a'))", "", {}},
      {"INSERT t(a,b) VALUES(1,2),(3,'x')", "INSERT t(a,b) VALUES(?,?),(?,?)",
       {"i1", "i2", "i3", "tx"}},
      // Not an insert of values, or one with a comment: as written.
      {"UPDATE t SET a = 1", "", {}},
      {"INSERT t SELECT 1", "", {}},
      {"INSERT t(a) VALUES(1) -- one", "", {}},
      {"INSERT t(a) VALUES(1); INSERT t(a) VALUES(2)", "", {}},
      {"INSERT t(a) VALUES('unterminated)", "", {}},
  };
  for (const Case& c : cases) {
    ParameterizedSql p = ParameterizeInsert(c.sql, Dialect::kPostgres);
    EXPECT_EQ(p.text, c.text) << c.sql;
    std::vector<std::string> values;
    for (const SqlParam& param : p.params) values.push_back(Describe(param));
    EXPECT_EQ(values, c.values) << c.sql;
  }
}

TEST(ParameterizeInsert, SqliteCastsDecimalsAsItsParserReadsThem) {
  ParameterizedSql p = ParameterizeInsert("INSERT t(a,b) VALUES(12.500000,-0.25)", Dialect::kSqlite);
  EXPECT_EQ(p.text, "INSERT t(a,b) VALUES(CAST(? AS REAL),CAST(? AS REAL))");
  ASSERT_EQ(p.params.size(), 2u);
  EXPECT_EQ(p.params[1].text, "-0.25");
}

}  // namespace

}  // namespace zemra::odbc
