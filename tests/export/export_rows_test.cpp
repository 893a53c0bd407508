// Every row the export writes for the tests' own project (awkward names, NULLs, clamps, codes,
// skipped rows, the calendar), a second run into the same exchange database, a project that does
// not exist, and the sample project.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/export/export_fixture.h"

namespace {

using zemra::exporting::Exporter;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::QueryRows;
using zemra::test::TestDb;

using Rows = std::vector<std::vector<std::string>>;

// Runs sql and normalises column i by kinds[i]: 'd' date-time, 'n' double, anything else as read.
Rows Query(const TestDb& db, const std::string& sql, const std::string& kinds) {
  Rows rows = QueryRows(db, sql);
  // Both bounds matter: kinds may be shorter than a row, and columns past its end stay as read.
  // The normalising hides how each back end renders a value, so one expected table serves all of
  // them.
  for (auto& row : rows)
    for (std::size_t i = 0; i < row.size() && i < kinds.size(); ++i) {
      if (kinds[i] == 'd') row[i] = NormDate(row[i]);
      if (kinds[i] == 'n') row[i] = NormNumber(row[i]);
    }
  return rows;
}

// The unique ids in column 0 of rows must be exactly 1..n (each row one new maximum plus one).
void ExpectIdsFrom(long first, const Rows& rows, std::size_t column = 0) {
  // A set makes the check independent of row order yet still catches duplicates: a repeated id
  // shrinks ids, while wanted keeps one entry per row. Three rows with first 4 must give {4, 5,
  // 6}. No rows at all pass, so the row contents need a check of their own.
  std::set<long> ids;
  for (const auto& r : rows) ids.insert(std::stol(r[column]));
  std::set<long> wanted;
  for (long i = 0; i < static_cast<long>(rows.size()); ++i) wanted.insert(first + i);
  EXPECT_EQ(wanted, ids);
}

class ExportRows : public testing::TestWithParam<Backend> {
 protected:
  // Each test and back end gets new databases, so unique ids start at 1 and no test sees the rows
  // of another. The sample is left out because the expected ids and row counts are those of the
  // own project alone.
  void SetUp() override {
    m_dbs = MakeExportDbs(GetParam(), false);
    LoadOwnProject(m_dbs.product);
  }
  ExportDbs m_dbs;
};

// Resources and tasks are checked before the rows that refer to them, because their unique ids are
// read back and used to spell out those references. The ids are checked as a range and then cut
// off: which row gets which id depends on the order in which the server returned the product rows.
TEST_P(ExportRows, OwnProjectArrivesWholeAndExact) {
  Exporter exporter;
  ASSERT_EQ(0, RunExportData(exporter, m_dbs, 5));
  const TestDb& x = m_dbs.exchange;
  const std::string quote = kQuoteName, nonAscii = kNonAsciiName;

  // DurationEnteredIn is the unit code of the project's duration_units ("h": 5), not its duration (40).
  EXPECT_EQ((Rows{{"1", quote, "1999-03-07 08:05:00", "NULL", "Sub'ject \\n 100%", "3", "5"}}),
            Query(x, "SELECT ProjectID,ProjectName,StartDate,FinishDate,Subject,Version,"
                     "DurationEnteredIn FROM project_information", "..dd..."));

  // Every product resource, whichever project; unique ids 1..3 in the order the server gave them.
  Rows resources = Query(x, "SELECT ResourceUniqueID,ProjectID,ResourceID,Name,AvailableFrom,"
                            "AvailableTo,Notes,StandardRate,OvertimeRate FROM resource_information "
                            "ORDER BY ResourceID", "....dd.nn");
  // The id column goes once its range is proved, so the rest can be compared exactly in ResourceID
  // order.
  ExpectIdsFrom(1, resources);
  for (auto& r : resources) r.erase(r.begin());
  EXPECT_EQ((Rows{{"1", "3", nonAscii, "NULL", "2000-01-02 00:00:00", "", "10.000000", "0.000000"},
                  {"1", "7", "Ann", "1999-01-01 08:00:00", "NULL", quote, "0.000000", "12.500000"},
                  {"1", "9", "Bob", "NULL", "NULL", "", "0.000000", "0.000000"}}),
            resources);
  // A key missing from the map yields an empty string through operator[], which matches no unique
  // id, so a lost resource also fails the assignment check.
  auto res = ReadIdMap(x, "resource_information", "ResourceID", "ResourceUniqueID");

  // The kinds string follows the select list: four columns as read, seven date-times, two doubles,
  // and the remaining six as read because the string ends there.
  Rows tasks = Query(x, "SELECT TaskUniqueID,ProjectID,TaskID,Name,StartDate,BaselineStart,"
                        "FinishDate,BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,"
                        "Duration,OutlineLevel,PercentComplete,DurationDisplayUnits,Notes,Priority "
                        "FROM task_information ORDER BY TaskID", "....dddddddnn");
  ExpectIdsFrom(1, tasks);
  for (auto& r : tasks) r.erase(r.begin());
  // Start and finish each appear twice because the export writes the planned dates into the
  // baseline columns as well. Notes and Priority are not among the columns of the task INSERT, so
  // they stay NULL whatever the product row holds.
  EXPECT_EQ((Rows{{"1", "10", nonAscii, "1999-03-08 09:00:00", "1999-03-08 09:00:00",
                   "1999-03-10 17:30:00", "1999-03-10 17:30:00", "1999-03-08 09:15:00", "NULL",
                   "1999-03-01 00:00:00", "0.000000", "7.250000", "3", "1", "0", "7", "NULL", "NULL"},
                  {"1", "20", quote, "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL",
                   "1234.500000", "0.000000", "8", "2", "-3", "5", "NULL", "NULL"},
                  {"1", "30", "", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "0.000000",
                   "0.000000", "0", "2", "100", "12", "NULL", "NULL"}}),
            tasks);
  auto task = ReadIdMap(x, "task_information", "TaskID", "TaskUniqueID");

  // Resource 99 is in no resource row: that assignment is left out; project 6's is not read.
  Rows assignments = Query(x, "SELECT AssignmentUniqueID,ProjectID,TaskUniqueID,ResourceUniqueID,"
                              "StartDate,FinishDate,BaselineStart,BaselineFinish,ActualFinish,"
                              "ActualStart,Confirmed,Flag1 FROM assignment_information",
                           "....dddddd.n");
  ExpectIdsFrom(1, assignments);
  // The query has no ORDER BY, so the rows go into a set; begin() + 1 leaves out the unique id
  // checked above.
  std::set<std::vector<std::string>> gotAssignments;
  for (auto& r : assignments) gotAssignments.insert(std::vector<std::string>(r.begin() + 1, r.end()));
  const std::string n = "NULL";
  // The select list has ActualFinish before ActualStart, so 9 May stands ahead of 5 May in the
  // first row. Flag1 is not named in the assignment INSERT, so its zero comes from the exchange
  // table and not from product data.
  EXPECT_EQ((std::set<std::vector<std::string>>{
                {"1", task["10"], res["3"], "1999-03-08 09:00:00", "1999-03-10 17:30:00",
                 "1999-03-08 09:00:00", "1999-03-10 17:30:00", "1999-05-09 16:00:00",
                 "1999-05-05 08:00:00", "1", "0.000000"},
                {"1", task["10"], res["7"], n, n, n, n, n, n, "0", "0.000000"},
                {"1", task["20"], res["3"], n, n, n, n, n, n, "1", "0.000000"}}),
            gotAssignments);

  // Progress percentages go through unclamped.
  Rows progress = Query(x, "SELECT UniqueID,ProjectID,TaskUniqueID,PercentCompleted FROM "
                           "task_percent_complete ORDER BY PercentCompleted", "....");
  // Ordering by percentage puts 20 before 150 whichever entry was inserted first.
  ExpectIdsFrom(1, progress);
  for (auto& r : progress) r.erase(r.begin());
  EXPECT_EQ((Rows{{"1", task["10"], "20"}, {"1", task["10"], "150"}}), progress);

  // The link to project 6's task is left out; fs in small letters counts as FF.
  Rows links = Query(x, "SELECT DependencyUniqueID,ProjectID,PredecessorTaskUniqueID,LinkLag,"
                        "SuccessorTaskUniqueID,LinkType FROM task_dependencies", "......");
  ExpectIdsFrom(1, links);
  std::set<std::vector<std::string>> gotLinks;
  for (auto& r : links) gotLinks.insert(std::vector<std::string>(r.begin() + 1, r.end()));
  // After the project id come predecessor, lag, successor and type. Both task ids are already
  // translated to unique ids, a lag keeps its sign (-2 in the first row), and an FS link has type
  // 1.
  EXPECT_EQ((std::set<std::vector<std::string>>{{"1", task["10"], "-2", task["20"], "1"},
                                                {"1", task["10"], "0", task["30"], "3"},
                                                {"1", task["20"], "5", task["30"], "0"},
                                                {"1", task["30"], "3", task["20"], "2"},
                                                {"1", task["20"], "0", task["10"], "0"}}),
            gotLinks);

  // This is product calendar 9, yet it arrives under a unique id of its own, 1, and under the name
  // Standard, which the INSERT carries as a literal.
  EXPECT_EQ((Rows{{"1", "1", "Standard", "1"}}),
            Query(x, "SELECT CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar FROM calendars",
                  "...."));
  Rows exceptions = Query(x, "SELECT UniqueID,ProjectID,CalendarUniqueID,FromDate,ToDate,Working "
                             "FROM calendar_exceptions", "...dd.");
  ExpectIdsFrom(1, exceptions);
  std::set<std::vector<std::string>> gotExceptions;
  for (auto& r : exceptions) gotExceptions.insert(std::vector<std::string>(r.begin() + 1, r.end()));
  // A missing end date stays NULL and is not filled from the start date, and the end time 23:59 is
  // kept as stored.
  EXPECT_EQ((std::set<std::vector<std::string>>{
                {"1", "1", "1999-12-25 00:00:00", "1999-12-26 23:59:00", "0"},
                {"1", "1", "2000-01-01 00:00:00", "NULL", "1"}}),
            gotExceptions);

  Rows work = Query(x, "SELECT UniqueID,ProjectID,CalendarUniqueID,FromTime1,ToTime1,FromTime2,"
                       "ToTime2,FromTime3,ToTime3,Working,DayofWeek FROM calendar_working_times "
                       "ORDER BY DayofWeek", "...dddddd..");
  ExpectIdsFrom(1, work);
  // The loop indexes work[day - 1], so a wrong row count must stop the test before it. ORDER BY
  // DayofWeek is what makes index 0 day 1.
  ASSERT_EQ(7u, work.size());
  for (int day = 1; day <= 7; ++day) {
    std::vector<std::string> r(work[day - 1].begin() + 1, work[day - 1].end());
    // The stored times of a working day carry the weekday number as day of the month: day 3
    // expects 1999-01-03 08:00:00. This shows that the date part comes over unchanged and that
    // days are not mixed up.
    std::string dd = "1999-01-0" + std::to_string(day);
    if (day >= 2 && day <= 6)
      EXPECT_EQ((std::vector<std::string>{"1", "1", dd + " 08:00:00", dd + " 12:00:00",
                                          dd + " 13:00:00", dd + " 17:00:00", n, n, "1",
                                          std::to_string(day)}),
                r);
    else  // periods stored on 1 January 1970 are written as NULL whatever their time
      EXPECT_EQ((std::vector<std::string>{"1", "1", n, n, n, n, n, n, "0", std::to_string(day)}), r);
  }
}

// Each table continues from its own highest id: the first run leaves 3 tasks, 3 assignments, 7
// working days, 2 exceptions and 2 progress entries, so the second starts at 4, 4, 8, 3 and 3. An
// id map left over in the Exporter would surface here as a reference to a row of the first run.
TEST_P(ExportRows, SecondRunTakesTheNextIdsAndTheOtherCalendarIsStandardToo) {
  Exporter exporter;
  ASSERT_EQ(0, RunExportData(exporter, m_dbs, 5));
  ASSERT_EQ(0, RunExportData(exporter, m_dbs, 6));  // the same object, again
  const TestDb& x = m_dbs.exchange;
  EXPECT_EQ((Rows{{"1", "3"}, {"2", "1"}}),
            QueryRows(x, "SELECT ProjectID,Version FROM project_information ORDER BY ProjectID"));
  EXPECT_EQ((Rows{{"2", "4", "40", "9"}}),
            QueryRows(x, "SELECT ProjectID,TaskUniqueID,TaskID,DurationDisplayUnits FROM "
                         "task_information WHERE ProjectID = 2"));
  // Resources are copied again for every run, under new unique ids, and the run's own map is used.
  ExpectIdsFrom(4, QueryRows(x, "SELECT ResourceUniqueID FROM resource_information WHERE "
                                "ProjectID = 2"));
  // The WHERE clause rides along in the table argument. Without it each resource id would be found
  // twice, once per run, and the map could not tell which copy the assignment must point to.
  auto res = ReadIdMap(x, "resource_information WHERE ProjectID = 2", "ResourceID",
                       "ResourceUniqueID");
  EXPECT_EQ((Rows{{"2", "4", "4", res["9"]}}),
            QueryRows(x, "SELECT ProjectID,AssignmentUniqueID,TaskUniqueID,ResourceUniqueID FROM "
                         "assignment_information WHERE ProjectID = 2"));
  EXPECT_EQ((Rows{{"2", "2", "Standard", "1"}}),
            QueryRows(x, "SELECT CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar FROM "
                         "calendars WHERE ProjectID = 2"));
  EXPECT_EQ((Rows{{"8", "2", "2", "1", "1"}}),
            QueryRows(x, "SELECT UniqueID,ProjectID,CalendarUniqueID,Working,DayofWeek FROM "
                         "calendar_working_times WHERE ProjectID = 2"));
  EXPECT_EQ((Rows{{"3", "2", "2", "0"}}),
            QueryRows(x, "SELECT UniqueID,ProjectID,CalendarUniqueID,Working FROM "
                         "calendar_exceptions WHERE ProjectID = 2"));
  EXPECT_EQ((Rows{{"3", "2", "4", "5"}}),
            QueryRows(x, "SELECT UniqueID,ProjectID,TaskUniqueID,PercentCompleted FROM "
                         "task_percent_complete WHERE ProjectID = 2"));
  // With 40 as its only task, project 6 has no pair of its own tasks to link, so no dependency may
  // appear.
  EXPECT_TRUE(QueryRows(x, "SELECT * FROM task_dependencies WHERE ProjectID = 2").empty());
}

TEST_P(ExportRows, UnknownProjectWritesNothing) {
  Exporter exporter;
  ASSERT_EQ(0, RunExportData(exporter, m_dbs, 5));
  // The first export fills the tables, so the comparison covers existing rows as well as new ones.
  // Resources are read without a project filter and would show up here if the run went on after
  // finding no project.
  std::string before = DumpExchange(m_dbs.exchange);
  // A project that is not found counts as success: the result is 0, not an error code.
  EXPECT_EQ(0, RunExportData(exporter, m_dbs, 777));
  EXPECT_EQ(before, DumpExchange(m_dbs.exchange));
}

// Runs each test above once per back end, with BackendName supplying the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, ExportRows, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
