// The rules that decide which exchange rows become product rows and how their values arrive: reserved
// unique ids, task numbers of 0 and below, texts that hold quotes, non-ASCII letters or SQL, number
// values that are not numbers, missing dates, the resource map, and a planner's several calendars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tests/import/import_db.h"

namespace {

using zemra::importing::Importer;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;

class ImportRules : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    dbs = CreateImportDbs(GetParam());
    WriteSmallProject(dbs.exchange);
  }
  int ImportOnce() { return Import(importer, dbs); }
  ImportDbs dbs;
  Importer importer;
};

TEST_P(ImportRules, ReservedUniqueIdsAndTaskNumbersOfZeroAndBelowAreSkipped) {
  const TestDb& x = dbs.exchange;
  Exec(x, "DELETE FROM calendars");
  InsertRow(x, "calendars", CalendarRow(-65535, ""));
  InsertRow(x, "calendars", CalendarRow(1, "Standard"));
  InsertRow(x, "calendars", CalendarRow(3, ""));  // after the written calendar: not looked at
  InsertRow(x, "resource_information", ResourceRow(-65535, 20, "Reserved"));
  InsertRow(x, "resource_information", ResourceRow(-65536, 21, ""));
  InsertRow(x, "resource_information", ResourceRow(65535, 22, "Plain"));
  InsertRow(x, "task_information", TaskRow(-65535, 7, "Summary"));
  InsertRow(x, "task_information", TaskRow(-65534, 8, "Summary 2"));
  InsertRow(x, "task_information", TaskRow(21, 0, "Zero"));
  InsertRow(x, "task_information", TaskRow(22, -3, "Negative"));
  InsertRow(x, "task_information", With(TaskRow(23, 1, "Empty"), {{"TaskID", "NULL"}}));
  InsertRow(x, "task_dependencies", LinkRow(-65534, 12, 11, 0));
  InsertRow(x, "task_dependencies", LinkRow(-65536, 13, 11, 0));

  ASSERT_EQ(ImportOnce(), 0);
  EXPECT_EQ(importer.NullCalName(), "");
  EXPECT_EQ(importer.NullResName(), "");
  EXPECT_EQ(QueryRows(dbs.product, "SELECT cal_id,cal_name FROM calendar"), (Rows{{"1", "Standard"}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT res_id,res_name FROM resource"),
            (Rows{{"1", "Ann"}, {"2", "Bob"}, {"3", "Plain"}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_id,task_name FROM task"),
            (Rows{{"1", "Survey"}, {"2", "Foundations"}, {"3", "Deck"}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_id,pred_id FROM task_link"), (Rows{{"2", "1"}, {"3", "2"}}));
}

TEST_P(ImportRules, OnlyTaskRowsWithTaskIdZeroImportNoTask) {
  Exec(dbs.exchange, "UPDATE task_information SET TaskID=0");
  ASSERT_EQ(ImportOnce(), 0);
  EXPECT_EQ(QueryRows(dbs.product, "SELECT COUNT(*) FROM task"), (Rows{{"0"}}));
  // Links and assignments still find a TaskID (0) in the exchange database and are written with it.
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_id,pred_id FROM task_link"), (Rows{{"0", "0"}, {"0", "0"}}));
}

TEST_P(ImportRules, TaskNumbersAreWrittenBackInDecimal) {
  if (GetParam() != Backend::kSqlite) GTEST_SKIP() << "only SQLite keeps such text in a number column";
  Exec(dbs.exchange, "UPDATE task_information SET TaskID='+0012abc' WHERE TaskUniqueID=13");
  // A link would carry the text as found by its lookup, which is no number.
  Exec(dbs.exchange, "DELETE FROM task_dependencies WHERE SuccessorTaskUniqueID=13");
  ASSERT_EQ(ImportOnce(), 0);
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_id FROM task"), (Rows{{"1"}, {"12"}, {"2"}}));
}

TEST_P(ImportRules, TextsArriveIntactExceptDoubleQuotesInTaskTexts) {
  const std::string sqlish = "x'); DELETE FROM task; --";
  const std::string nonAscii = "Grüße Łódź 東京";
  Exec(dbs.exchange, "UPDATE project_information SET ProjectName=" + Lit("O'Neil's \"bridge\" " + nonAscii) +
                         ", Subject=" + Lit(sqlish));
  Exec(dbs.exchange, "UPDATE calendars SET CalendarName=" + Lit(" Smith's \"week\" "));
  Exec(dbs.exchange, "UPDATE resource_information SET Name=" + Lit("Ann O'Hara " + nonAscii) +
                         ", Notes=" + Lit(sqlish) + " WHERE ResourceID=5");
  Exec(dbs.exchange, "UPDATE resource_information SET Name=" + Lit(sqlish) + " WHERE ResourceID=9");
  Exec(dbs.exchange, "UPDATE task_information SET Name=" + Lit("Pour \"C30\" isn't " + nonAscii) +
                         ", Notes=" + Lit(sqlish + " \"q\"") + ", Priority=" + Lit("500'") +
                         " WHERE TaskID=1");

  ASSERT_EQ(ImportOnce(), 0);
  EXPECT_EQ(QueryRows(dbs.product, "SELECT proj_name,subject FROM project"),
            (Rows{{"O'Neil's \"bridge\" " + nonAscii, sqlish}}));
  // Compared trimmed, stored as read.
  EXPECT_EQ(QueryRows(dbs.product, "SELECT cal_name FROM calendar"), (Rows{{" Smith's \"week\" "}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT res_name,skills FROM resource"),
            (Rows{{"Ann O'Hara " + nonAscii, sqlish}, {sqlish, "welding"}}));
  EXPECT_EQ(QueryRows(dbs.product, "SELECT task_name,notes,priority FROM task WHERE task_id=1"),
            (Rows{{"Pour 'C30' isn't " + nonAscii, sqlish + " 'q'", "500'"}}));
  EXPECT_EQ(QueryRows(dbs.product, "SELECT COUNT(*) FROM task"), (Rows{{"3"}}));

  // The name check sees names with apostrophes too. The calendar passes: its trimmed name is
  // compared with the stored untrimmed one.
  Importer second;
  EXPECT_EQ(Import(second, dbs), 47);
  EXPECT_EQ(second.DupResName(), "Ann O'Hara " + nonAscii + "," + sqlish + ",");
}

// A number value that is not a numeric literal never reaches the SQL: the statement is not sent, and
// the step fails as if the database had refused it.
TEST_P(ImportRules, NumberValuesThatAreNotNumbersAreNeverSent) {
  struct Case {
    std::string update;
    int retVal;
  } cases[] = {
      {"UPDATE resource_information SET StandardRate='1,1,1,1,1,1,1,1); DELETE FROM calendar; --'", 7},
      {"UPDATE resource_information SET StandardRate='12abc'", 7},
      {"UPDATE task_dependencies SET SuccessorTaskUniqueID='12 or 1=1'", 9},
  };
  for (const Case& c : cases) {
    ImportDbs fresh = CreateImportDbs(GetParam());
    if (GetParam() == Backend::kPostgres) {
      // A planner database whose number columns hold text.
      Exec(fresh.exchange, "ALTER TABLE resource_information ALTER COLUMN StandardRate TYPE varchar(255)");
      Exec(fresh.exchange,
           "ALTER TABLE task_dependencies ALTER COLUMN SuccessorTaskUniqueID TYPE varchar(255)");
    }
    WriteSmallProject(fresh.exchange);
    SeedProduct(fresh.product);
    Exec(fresh.exchange, c.update);
    auto before = ProductSnapshot(fresh.product);
    std::vector<std::string> sent;
    Importer one;
    one.ObserveStatements([&](const std::string& sql) { sent.push_back(sql); });
    EXPECT_EQ(Import(one, fresh), c.retVal) << c.update;
    EXPECT_EQ(ProductSnapshot(fresh.product), before) << c.update;
    for (const std::string& sql : sent) {
      EXPECT_EQ(sql.find("DELETE"), std::string::npos) << sql;
      EXPECT_EQ(sql.find("or 1=1"), std::string::npos) << sql;
      EXPECT_EQ(sql.find("12abc"), std::string::npos) << sql;
    }
  }
}

TEST_P(ImportRules, MissingDatesStayMissing) {
  Exec(dbs.exchange, "UPDATE project_information SET StartDate=NULL, FinishDate=NULL");
  Exec(dbs.exchange, "UPDATE resource_information SET AvailableFrom=NULL");
  Exec(dbs.exchange, "UPDATE task_information SET StartDate=NULL, Created=NULL WHERE TaskID=2");
  Exec(dbs.exchange, "UPDATE assignment_information SET FinishDate=NULL");
  Exec(dbs.exchange, "UPDATE calendar_exceptions SET ToDate=NULL");
  ASSERT_EQ(ImportOnce(), 0);
  EXPECT_EQ(QueryRows(dbs.product, "SELECT start_date,finish_date FROM project"), (Rows{{"NULL", "NULL"}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT available_from FROM resource"), (Rows{{"NULL"}, {"NULL"}}));
  EXPECT_EQ(QueryRows(dbs.product, "SELECT start_date,created_on,constraint_date FROM task WHERE task_id=2"),
            (Rows{{"NULL", "NULL", "NULL"}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT finish_date,assignment_date FROM assignment"),
            (Rows{{"NULL", "NULL"}, {"NULL", "NULL"}}));
  EXPECT_EQ(QueryRows(dbs.product,
                      "SELECT date,to_date FROM calendar_holidays WHERE from_date IS NOT NULL"),
            (Rows{{"NULL", "NULL"}}));
}

TEST_P(ImportRules, LinksAndAssignmentsTranslateOrSkipTheirReferences) {
  const TestDb& x = dbs.exchange;
  Exec(x, "DELETE FROM task_dependencies");
  Exec(x, "DELETE FROM assignment_information");
  InsertRow(x, "task_dependencies", LinkRow(1, 11, 13, 7));                                  // type 7: FF
  InsertRow(x, "task_dependencies", With(LinkRow(2, 11, 12, 2), {{"LinkLag", "-60"}}));     // lead
  InsertRow(x, "task_dependencies", With(LinkRow(3, 11, 12, 1), {{"PredecessorTaskUniqueID", "NULL"}}));
  InsertRow(x, "task_dependencies", LinkRow(4, 11, 99, 1));  // successor not in task_information
  InsertRow(x, "task_dependencies", LinkRow(5, 12, 13, 0));
  // Ann's ResourceID 5 a second time: the later map entry wins.
  InsertRow(x, "resource_information", ResourceRow(3, 5, "Ann two"));
  InsertRow(x, "resource_information", ResourceRow(-65535, 30, "Planner"));
  InsertRow(x, "assignment_information", AssignmentRow(1, 11, 1));       // ResourceID 5 -> 3
  InsertRow(x, "assignment_information", AssignmentRow(2, 77, 2));       // task not found: keeps 77
  InsertRow(x, "assignment_information", AssignmentRow(3, 12, 42));      // resource not found: skipped
  InsertRow(x, "assignment_information", AssignmentRow(4, 13, -65535));  // resource not written
  InsertRow(x, "assignment_information", AssignmentRow(5, 13, 2));

  ASSERT_EQ(ImportOnce(), 0);
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_id,pred_id,pred_type,time_lag,succ_id FROM task_link"),
            (Rows{{"2", "1", "SF", "-60", "0"}, {"3", "1", "FF", "0", "0"}, {"3", "2", "FF", "0", "0"}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_id,res_id FROM assignment"),
            (Rows{{"1", "3"}, {"3", "-65535"}, {"3", "2"}, {"77", "2"}}));
}

TEST_P(ImportRules, ResourcePasswordComesFromTheSettingOrIsDrawn) {
  unsetenv("ZEMRA_RESOURCE_PASSWORD");
  ASSERT_EQ(ImportOnce(), 0);
  std::set<std::string> passwords;
  for (const auto& row : QueryRows(dbs.product, "SELECT password FROM resource")) {
    EXPECT_GE(row[0].size(), 16u);
    passwords.insert(row[0]);
  }
  EXPECT_EQ(passwords.size(), 2u);

  ImportDbs other = CreateImportDbs(GetParam());
  WriteSmallProject(other.exchange);
  setenv("ZEMRA_RESOURCE_PASSWORD", "Start'1", 1);
  Importer second;
  int retVal = Import(second, other);
  unsetenv("ZEMRA_RESOURCE_PASSWORD");
  ASSERT_EQ(retVal, 0);
  EXPECT_EQ(QueryRows(other.product, "SELECT DISTINCT password FROM resource"), (Rows{{"Start'1"}}));
}

// What a planner writes: a reserved base calendar, then several calendars with a week and exceptions
// each, rows of another project in the same file, and exceptions without a Working value.
TEST_P(ImportRules, PlannerDatabaseWithSeveralCalendars) {
  ImportDbs planner = CreateImportDbs(GetParam());
  const TestDb& x = planner.exchange;
  InsertRow(x, "project_information", With(ProjectRow(3), {{"DurationEnteredIn", "8"}}));
  InsertRow(x, "calendars", CalendarRow(-65536, "Planner base", 3));
  InsertRow(x, "calendars", CalendarRow(40, "Night shift", 3));
  InsertRow(x, "calendars", CalendarRow(41, "Standard", 3));
  InsertRow(x, "calendars", CalendarRow(42, "Standard", 4));  // another project in the same file
  int uid = 1;
  for (int day = 1; day <= 7; ++day) {
    InsertRow(x, "calendar_working_times", WorkRow(uid++, 41, day, day == 1 ? 0 : 1, 3));
    InsertRow(x, "calendar_working_times", WorkRow(uid++, 40, day, day <= 2 ? 0 : 1, 3));
    InsertRow(x, "calendar_working_times", WorkRow(uid++, 42, day, 1, 4));
  }
  InsertRow(x, "calendar_exceptions", ExceptionRow(1, 40, 0, 3));
  InsertRow(x, "calendar_exceptions",
            With(ExceptionRow(2, 41, 0, 3), {{"FromDate", "'2024-12-25 00:00:00'"},
                                             {"ToDate", "'2024-12-26 00:00:00'"}}));
  InsertRow(x, "calendar_exceptions", With(ExceptionRow(3, 41, 0, 3), {{"Working", "NULL"}}));
  InsertRow(x, "calendar_exceptions", ExceptionRow(4, 42, 0, 4));
  InsertRow(x, "task_information", TaskRow(1, 1, "Only", 3));
  InsertRow(x, "task_information", TaskRow(1, 1, "Other project", 4));

  ASSERT_EQ(Import(importer, planner, 3), 0);
  EXPECT_EQ(QueryRows(planner.product, "SELECT cal_id,cal_name FROM calendar"), (Rows{{"1", "Night shift"}}));
  EXPECT_EQ(QueryRows(planner.product, "SELECT duration_units,cal_id FROM project"), (Rows{{"ed", "1"}}));
  // The week of the calendar written, in full; not the other calendars' days.
  EXPECT_EQ(Sorted(planner.product, "SELECT day,working FROM calendar_work"),
            (Rows{{"1", "0"}, {"2", "0"}, {"3", "1"}, {"4", "1"}, {"5", "1"}, {"6", "1"}, {"7", "1"}}));
  // Its two days off, and every non-working exception of the project (whichever calendar) with the
  // first day row of its own calendar (Standard's day 1 is off, Night shift's too).
  EXPECT_EQ(Sorted(planner.product, "SELECT day,from_date,working FROM calendar_holidays"),
            (Rows{{"1", "2024-03-15 00:00:00", "0"},
                  {"1", "2024-03-15 00:00:00", "0"},
                  {"1", "2024-12-25 00:00:00", "0"},
                  {"1", "NULL", "0"},
                  {"2", "NULL", "0"}}));
  EXPECT_EQ(QueryRows(planner.product, "SELECT task_name FROM task"), (Rows{{"Only"}}));
}

TEST_P(ImportRules, WithoutACalendarTheFirstWorkingTimesRowIsTaken) {
  Exec(dbs.exchange, "DELETE FROM calendars");
  ASSERT_EQ(ImportOnce(), 0);
  EXPECT_EQ(QueryRows(dbs.product, "SELECT COUNT(*) FROM calendar"), (Rows{{"0"}}));
  EXPECT_EQ(QueryRows(dbs.product, "SELECT cal_id,day,working FROM calendar_work"),
            (Rows{{"1", "1", "0"}}));
  EXPECT_EQ(Sorted(dbs.product, "SELECT cal_id,day,working,from_date FROM calendar_holidays"),
            (Rows{{"1", "1", "0", "2024-03-15 00:00:00"}, {"1", "1", "0", "NULL"}}));
  EXPECT_EQ(QueryRows(dbs.product, "SELECT cal_id FROM project"), (Rows{{"1"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportRules, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
