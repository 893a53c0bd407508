// The sample product project exported into an empty exchange database: every row of every table.
#include <gtest/gtest.h>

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
using RowSet = std::set<std::vector<std::string>>;

// All rows of sql with every value normalised as a date-time where it is one and as a number in the
// columns marked 'n' in kinds; the first `drop` columns (unique ids) are left out.
RowSet Read(const TestDb& db, const std::string& sql, const std::string& kinds = "",
            std::size_t drop = 0) {
  // Rows land in a set, so neither the server's row order nor the order in which ids were handed
  // out matters. Rows that differ only in a dropped id would merge into one, which is why the
  // unique ids are also checked separately in the test.
  RowSet out;
  for (auto row : QueryRows(db, sql)) {
    // The kinds string is indexed before the drop, so its first character belongs to the unique id
    // even when that column is cut. NormDate can run on every unmarked column because it returns
    // NULL and plain text unchanged.
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = (i < kinds.size() && kinds[i] == 'n') ? NormNumber(row[i]) : NormDate(row[i]);
    // The value of drop must not exceed the number of selected columns, or the iterator range
    // would be invalid.
    out.insert(std::vector<std::string>(row.begin() + drop, row.end()));
  }
  return out;
}

class ExportSample : public testing::TestWithParam<Backend> {};

// One run is followed by a comparison for each exchange table. Resources and tasks come first
// because the maps read back from them supply the unique ids that assignments, progress entries
// and links refer to.
TEST_P(ExportSample, EveryExchangeRowAsExpected) {
  ExportDbs dbs = MakeExportDbs(GetParam(), true);
  Exporter exporter;
  // A failed run ends the test here, since the tables would not hold the rows compared below.
  ASSERT_EQ(0, RunExportData(exporter, dbs, 1));
  const TestDb& x = dbs.exchange;
  const std::string n = "NULL";

  // SELECT * ties this row to the column order of the exchange table. Non-ASCII text is spelled as
  // UTF-8 bytes, so the expected value does not depend on how the source file is encoded.
  EXPECT_EQ((RowSet{{"1", "Caf\xC3\xA9 d'\xC3\x89t\xC3\xA9 \xE2\x80\x93 Umbau", "2024-03-04 08:00:00",
                     "2024-06-28 17:00:00", "Renovation of the O'Neill caf\xC3\xA9", "2", "7"}}),
            Read(x, "SELECT * FROM project_information"));

  // One literal is split after \xBC because a hex escape takes in every hex digit that follows,
  // and the f of the next letters would be read as one. Resource 12 arrives although no assignment
  // uses it, as the export copies all resources.
  EXPECT_EQ((RowSet{{"1", "3", "J\xC3\xBCrgen M\xC3\xBCller", n, n, "Elektrik, L\xC3\xBC" "ftung",
                     "48.000000", "60.000000"},
                    {"1", "7", "Zo\xC3\xAB O'Brien", "2024-01-01 00:00:00", "2024-12-31 00:00:00",
                     "Carpentry; \"fine\" joinery", "55.500000", "80.250000"},
                    {"1", "9", "\xC3\x85sa Lindqvist", "2024-03-01 00:00:00", n,
                     "Project management", "62.750000", "0.000000"},
                    {"1", "12", "Bench (unassigned)", n, n, "", "0.000000", "0.000000"}}),
            Read(x, "SELECT ResourceUniqueID,ProjectID,ResourceID,Name,AvailableFrom,AvailableTo,"
                    "Notes,StandardRate,OvertimeRate FROM resource_information", ".......nn", 1));
  auto res = ReadIdMap(x, "resource_information", "ResourceID", "ResourceUniqueID");
  // Four lookups giving exactly {1, 2, 3, 4} prove the ids both gapless and distinct, since a
  // shared or missing id would change the set.
  EXPECT_EQ((std::set<std::string>{"1", "2", "3", "4"}),
            (std::set<std::string>{res["3"], res["7"], res["9"], res["12"]}));

  // The common year prefix keeps the date columns below short; being a std::string, it also lets
  // each literal be appended with +.
  const std::string d = "2024-";
  // Each planned date is expected twice, once as date and once as baseline. Task 3 has begun but
  // not ended, so only its ActualFinish is NULL, while task 7 has zero duration and the same start
  // and finish. The duration is not converted between units: task 5 keeps 80 with unit code 5
  // beside tasks counted under code 7.
  EXPECT_EQ(
      (RowSet{{"1", "1", "Planung & Entw\xC3\xBCrfe", d + "03-04 08:00:00", d + "03-04 08:00:00",
               d + "03-22 17:00:00", d + "03-22 17:00:00", d + "03-04 08:00:00",
               d + "03-22 17:00:00", d + "02-01 09:30:00", "8000.000000", "8250.500000", "15", "1",
               "100", "7"},
              {"1", "2", "Site survey", d + "03-04 08:00:00", d + "03-04 08:00:00",
               d + "03-08 17:00:00", d + "03-08 17:00:00", d + "03-04 08:00:00",
               d + "03-08 17:00:00", d + "02-01 09:31:00", "2500.000000", "2600.000000", "5", "2",
               "100", "7"},
              {"1", "3", "Permit for the owner's fa\xC3\xA7" "ade", d + "03-11 08:00:00",
               d + "03-11 08:00:00", d + "03-22 17:00:00", d + "03-22 17:00:00",
               d + "03-11 08:00:00", n, d + "02-01 09:32:00", "5500.000000", "1200.000000", "2",
               "2", "60", "9"},
              {"1", "4", "Construction", d + "03-25 08:00:00", d + "03-25 08:00:00",
               d + "06-21 17:00:00", d + "06-21 17:00:00", n, n, d + "02-01 09:33:00",
               "110000.000000", "0.000000", "65", "1", "0", "7"},
              {"1", "5", "D\xC3\xA9molition", d + "03-25 08:00:00", d + "03-25 08:00:00",
               d + "04-05 17:00:00", d + "04-05 17:00:00", n, n, d + "02-01 09:34:00",
               "15000.000000", "0.000000", "80", "2", "20", "5"},
              {"1", "6", "Electrical \xE2\x80\x93 phase 1", d + "04-08 08:00:00",
               d + "04-08 08:00:00", d + "04-19 17:00:00", d + "04-19 17:00:00", n, n,
               d + "02-01 09:35:00", "22000.000000", "0.000000", "10", "3", "0", "8"},
              {"1", "7", "Handover", d + "06-28 17:00:00", d + "06-28 17:00:00",
               d + "06-28 17:00:00", d + "06-28 17:00:00", n, n, d + "02-01 09:36:00", "0.000000",
               "0.000000", "0", "1", "0", "7"}}),
      Read(x, "SELECT TaskUniqueID,ProjectID,TaskID,Name,StartDate,BaselineStart,FinishDate,"
              "BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,Duration,"
              "OutlineLevel,PercentComplete,DurationDisplayUnits FROM task_information",
           "...........nn", 1));
  auto t = ReadIdMap(x, "task_information", "TaskID", "TaskUniqueID");
  // The map is keyed by TaskID, so seven entries mean seven different tasks and every t[...]
  // lookup below finds a real id.
  EXPECT_EQ(7u, t.size());

  // ActualFinish is selected before ActualStart, so the started but unfinished work on task 3
  // shows NULL first and its start date second. Task 5 has two assignments that differ in resource
  // and Confirmed, and each must give a row of its own.
  EXPECT_EQ((RowSet{{"1", t["2"], res["9"], d + "03-04 08:00:00", d + "03-08 17:00:00",
                     d + "03-04 08:00:00", d + "03-08 17:00:00", d + "03-08 17:00:00",
                     d + "03-04 08:00:00", "1"},
                    {"1", t["3"], res["9"], d + "03-11 08:00:00", d + "03-22 17:00:00",
                     d + "03-11 08:00:00", d + "03-22 17:00:00", n, d + "03-11 08:00:00", "1"},
                    {"1", t["5"], res["7"], d + "03-25 08:00:00", d + "04-05 17:00:00",
                     d + "03-25 08:00:00", d + "04-05 17:00:00", n, n, "0"},
                    {"1", t["5"], res["3"], d + "03-25 08:00:00", d + "04-05 17:00:00",
                     d + "03-25 08:00:00", d + "04-05 17:00:00", n, n, "1"},
                    {"1", t["6"], res["3"], d + "04-08 08:00:00", d + "04-19 17:00:00",
                     d + "04-08 08:00:00", d + "04-19 17:00:00", n, n, "0"}}),
            Read(x, "SELECT AssignmentUniqueID,ProjectID,TaskUniqueID,ResourceUniqueID,StartDate,"
                    "FinishDate,BaselineStart,BaselineFinish,ActualFinish,ActualStart,Confirmed "
                    "FROM assignment_information", "", 1));
  // The ids were dropped above because their order is the server's; here they must be 1 to 5
  // without a gap.
  EXPECT_EQ((RowSet{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}),
            Read(x, "SELECT AssignmentUniqueID FROM assignment_information"));

  // Progress is a history, not a latest value: task 2 keeps both its 50 and its 100.
  EXPECT_EQ((RowSet{{"1", t["2"], "50"}, {"1", t["2"], "100"}, {"1", t["3"], "60"}}),
            Read(x, "SELECT UniqueID,ProjectID,TaskUniqueID,PercentCompleted FROM "
                    "task_percent_complete", "", 1));
  EXPECT_EQ((RowSet{{"1"}, {"2"}, {"3"}}), Read(x, "SELECT UniqueID FROM task_percent_complete"));

  // The four links cover the type codes 0 to 3 once each. The lag of -1 between tasks 5 and 6 must
  // keep its sign.
  EXPECT_EQ((RowSet{{"1", t["2"], "0", t["3"], "1"},
                    {"1", t["3"], "2", t["5"], "3"},
                    {"1", t["5"], "-1", t["6"], "0"},
                    {"1", t["6"], "0", t["7"], "2"}}),
            Read(x, "SELECT DependencyUniqueID,ProjectID,PredecessorTaskUniqueID,LinkLag,"
                    "SuccessorTaskUniqueID,LinkType FROM task_dependencies", "", 1));
  EXPECT_EQ((RowSet{{"1"}, {"2"}, {"3"}, {"4"}}),
            Read(x, "SELECT DependencyUniqueID FROM task_dependencies"));

  // The unique id can be compared directly here, as a run writes a single calendar and its id in
  // an empty table is 1.
  EXPECT_EQ((RowSet{{"1", "1", "Standard", "1"}}),
            Read(x, "SELECT CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar FROM calendars"));
  // The last row is the opposite of a holiday: Working is 1 and the dates bound the hours worked,
  // 08:00 to 12:00 on the same day.
  EXPECT_EQ((RowSet{{"1", "1", "2024-12-25 00:00:00", "2024-12-26 23:59:00", "0"},
                    {"1", "1", "2025-01-01 00:00:00", "2025-01-01 23:59:00", "0"},
                    {"1", "1", "2024-04-13 08:00:00", "2024-04-13 12:00:00", "1"}}),
            Read(x, "SELECT UniqueID,ProjectID,CalendarUniqueID,FromDate,ToDate,Working FROM "
                    "calendar_exceptions", "", 1));
  EXPECT_EQ((RowSet{{"1"}, {"2"}, {"3"}}), Read(x, "SELECT UniqueID FROM calendar_exceptions"));

  // Builds the expected row of a working day. The first three times are the same on each such day,
  // so only the end of the second period varies; the third period is passed as full text because
  // it may be NULL. For example, day("07", "15:00:00", "NULL", "NULL", "6") expects ToTime2 to be
  // 2000-01-07 15:00:00.
  auto day = [&](const char* date, const char* lastFinish, const char* third1, const char* third2,
                 const char* dow) {
    std::string p = std::string("2000-01-") + date + " ";
    return std::vector<std::string>{"1", "1", p + "08:00:00", p + "12:00:00", p + "13:00:00",
                                    p + lastFinish, third1, third2, "1", dow};
  };
  // Days 1 and 7 are not worked and have no periods. Day 4 alone fills the third period, and day 6
  // ends two hours early, so a swap of days or periods shows up. The date is one ahead of the
  // weekday number: 3 January goes with day 2.
  EXPECT_EQ((RowSet{{"1", "1", n, n, n, n, n, n, "0", "1"},
                    day("03", "17:00:00", "NULL", "NULL", "2"),
                    day("04", "17:00:00", "NULL", "NULL", "3"),
                    day("05", "17:00:00", "2000-01-05 18:00:00", "2000-01-05 20:30:00", "4"),
                    day("06", "17:00:00", "NULL", "NULL", "5"),
                    day("07", "15:00:00", "NULL", "NULL", "6"),
                    {"1", "1", n, n, n, n, n, n, "0", "7"}}),
            Read(x, "SELECT UniqueID,ProjectID,CalendarUniqueID,FromTime1,ToTime1,FromTime2,"
                    "ToTime2,FromTime3,ToTime3,Working,DayofWeek FROM calendar_working_times", "",
                 1));
  EXPECT_EQ((RowSet{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}}),
            Read(x, "SELECT UniqueID FROM calendar_working_times"));
}

// The same expected rows hold for each back end, as Read evens out the differences in rendering.
INSTANTIATE_TEST_SUITE_P(Backends, ExportSample, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
