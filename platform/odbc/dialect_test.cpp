// Every dialect rule, each also shown not to fire inside a '...' literal; SQL Server text untouched.
#include "platform/odbc/dialect.h"

#include <gtest/gtest.h>

namespace zemra::odbc {

namespace {

// The comparison is by exact text, so blanks in adapted count as much as words.
struct Case {
  const char* written;
  const char* adapted;
};

// One table serves both targets because AdaptSql branches only on kSqlServer; a rule that differs
// between SQLite and PostgreSQL would need its own cases.
void ExpectAll(const std::vector<Case>& cases) {
  for (Dialect d : {Dialect::kSqlite, Dialect::kPostgres}) {
    for (const Case& c : cases) EXPECT_EQ(AdaptSql(c.written, d), c.adapted) << c.written;
  }
}

}  // namespace

// Names match exactly, case included; anything else, even an empty name, selects the dialect that
// rewrites nothing.
TEST(Dialect, ChosenByDbmsName) {
  EXPECT_EQ(DialectFromDbmsName("SQLite"), Dialect::kSqlite);
  EXPECT_EQ(DialectFromDbmsName("PostgreSQL"), Dialect::kPostgres);
  EXPECT_EQ(DialectFromDbmsName("Microsoft SQL Server"), Dialect::kSqlServer);
  EXPECT_EQ(DialectFromDbmsName(""), Dialect::kSqlServer);
}

// The owner goes only together with the dot right after it, which is why dbo_x survives.
TEST(Dialect, DropsOwnerAndBrackets) {
  ExpectAll({
      {"SELECT [proj_id],[proj_name] FROM [dbo].[project] WHERE proj_id = 5",
       "SELECT proj_id,proj_name FROM project WHERE proj_id = 5"},
      {"select * from dbo.project", "select * from project"},
      {"select * from DBO.task", "select * from task"},
      {"select * from [dbo].task", "select * from task"},
      {"select turbo.x from turbo", "select turbo.x from turbo"},  // not an owner qualifier
      {"select dbo_x from t", "select dbo_x from t"},
  });
}

// INSERT must end as a word, so INSERTED stays. Blanks after INSERT give way to " INTO ", while a
// statement that already has INTO keeps its double blank.
TEST(Dialect, AddsIntoAfterLeadingInsert) {
  ExpectAll({
      {"INSERT Calendars(CalendarUniqueID) VALUES(1)", "INSERT INTO Calendars(CalendarUniqueID) VALUES(1)"},
      {"  insert task_link values(1)", "  insert INTO task_link values(1)"},
      {"insert into task  values(1)", "insert into task  values(1)"},
      {"INSERT into calendar_holidays(cal_id)values(1)", "INSERT into calendar_holidays(cal_id)values(1)"},
      {"select 'INSERT x' from t", "select 'INSERT x' from t"},
      {"INSERTED", "INSERTED"},
  });
}

// The split falls at the first comma outside nested parentheses and literals: varchar(20) raises
// the depth to 1 and back to 0 before its comma counts, and 'a,b)' is skipped whole. Both halves
// go through the same rules again, which handles the nested CONVERT and the brackets.
TEST(Dialect, ConvertBecomesCast) {
  ExpectAll({
      {"VALUES(1,CONVERT(smallint,100),7)", "VALUES(1,CAST(100 AS smallint),7)"},
      {"VALUES(CONVERT(smallint,-3))", "VALUES(CAST(-3 AS smallint))"},
      {"select convert( varchar(20) , max(x) ) from t", "select CAST(max(x) AS varchar(20)) from t"},
      {"select CONVERT(varchar(9),'a,b)') from t", "select CAST('a,b)' AS varchar(9)) from t"},
      {"select CONVERT(int,CONVERT(smallint,1))", "select CAST(CAST(1 AS smallint) AS int)"},
      {"select CONVERT(int,[dbo].[t].x) from [t]", "select CAST(t.x AS int) from t"},
      {"select myconvert(a,b)", "select myconvert(a,b)"},
  });
}

// Digits that follow a letter, as in fromtime1, belong to the name. An e is taken into the number
// only when digits follow it, with or without a sign, so 2.5E-3 stays whole while 1.5or is split
// after 1.5.
TEST(Dialect, SeparatesNumberGluedToWord) {
  ExpectAll({
      {"where projectid=5and taskuniqueid = 3", "where projectid=5 and taskuniqueid = 3"},
      {"where projectid=-12and x = 1", "where projectid=-12 and x = 1"},
      {"where a=1.5or b=2", "where a=1.5 or b=2"},
      {"select fromtime1,totime3 from t1", "select fromtime1,totime3 from t1"},
      {"values(1e5,2.5E-3,7)", "values(1e5,2.5E-3,7)"},
  });
}

// The empty literal must close at once, or [t] behind it would be swallowed and keep its brackets.
TEST(Dialect, LeavesLiteralsAlone) {
  ExpectAll({
      {"INSERT t(a) VALUES('[dbo].[x] dbo.y 5and CONVERT(int,1)')",
       "INSERT INTO t(a) VALUES('[dbo].[x] dbo.y 5and CONVERT(int,1)')"},
      {"select 'it''s [x] 5and' from [t] where y=5and z='dbo.'",
       "select 'it''s [x] 5and' from t where y=5 and z='dbo.'"},
      {"select 'O''Brien',[a] from t", "select 'O''Brien',a from t"},
      {"select '' from [t]", "select '' from t"},
      {"select \"Col 5x\" from t", "select \"Col 5x\" from t"},
  });
}

// Between them the two texts would trigger every rewrite under the other dialects.
TEST(Dialect, SqlServerPassesThrough) {
  for (const char* sql : {"INSERT Calendars(a) VALUES(CONVERT(smallint,1))",
                          "SELECT [a] FROM [dbo].[t] WHERE x=5and y=1"}) {
    EXPECT_EQ(AdaptSql(sql, Dialect::kSqlServer), sql);
  }
}

}  // namespace zemra::odbc
