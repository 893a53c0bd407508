// Generated exchange projects for the import benchmark; see exchange_generator.h.
#include "bench/import/exchange_generator.h"

#include <functional>
#include <string>

namespace zemra::bench {

using zemra::odbc::CDatabase;

namespace {

// Sends rows in batches of multi-row INSERTs.
void Batch(CDatabase& db, const std::string& head, int count, const std::function<std::string(int)>& row) {
  // Bounds the length of one statement while saving a round trip for most rows.
  constexpr int kBatch = 400;
  // A count of 1000 becomes statements of 400, 400 and 200 rows; a count of 0 sends nothing, so
  // head never goes out without values. The callback gets indexes from 0, and a comma precedes
  // each row but a statement's first.
  for (int start = 0; start < count; start += kBatch) {
    std::string sql = head;
    for (int i = start; i < count && i < start + kBatch; ++i) sql += (i == start ? "" : ",") + row(i);
    db.ExecuteSQL(sql);
  }
}

std::string N(long v) { return std::to_string(v); }

}  // namespace

// The first three numbers grow with scale and are cut to whole numbers; 200 and 30 stay fixed.
// Scale 0.25 gives 5000, 10000 and 5000.
GeneratedSize SizeFor(double scale) {
  return {static_cast<int>(20000 * scale), static_cast<int>(40000 * scale),
          static_cast<int>(20000 * scale), 200, 30};
}

// Eleven rows are fixed, the rest follows the sizes; at scale 1 the sum is 80241. The two days off
// count in addition to the seven days and come from the non-working days of GenerateExchange, so
// the two must change together.
long ProductRows(const GeneratedSize& s) {
  // project, calendar, 7 days, 2 days off, the exceptions, resources, tasks, links, assignments
  return 1 + 1 + 7 + 2 + s.exceptions + s.resources + s.tasks + s.links + s.assignments;
}

// Numbers start at 1 in each table, and references are computed by remainder so that they fall on
// rows generated here. Everything is written in one transaction.
void GenerateExchange(CDatabase& x, const GeneratedSize& s) {
  x.BeginTrans();
  x.ExecuteSQL(
      "INSERT INTO project_information (ProjectID,ProjectName,StartDate,FinishDate,Subject,Version,"
      "DurationEnteredIn) VALUES (1,'Generated','2024-01-01 08:00:00','2026-12-31 17:00:00','bench',1,7)");
  x.ExecuteSQL(
      "INSERT INTO calendars (CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar) VALUES "
      "(1,1,'Standard',1)");
  Batch(x,
        "INSERT INTO calendar_working_times (ProjectID,UniqueID,CalendarUniqueID,FromTime1,ToTime1,"
        "FromTime2,ToTime2,FromTime3,ToTime3,Working,DayofWeek) VALUES ",
        7, [](int i) {
          // Days 1 and 7 are off: their times are null and Working is 0. The other five have two
          // shifts.
          bool off = i == 0 || i == 6;
          return "(1," + N(i + 1) + ",1," +
                 (off ? std::string("NULL,NULL,NULL,NULL,NULL,NULL,0,")
                      : std::string("'2024-01-01 08:00:00','2024-01-01 12:00:00','2024-01-01 13:00:00',"
                                    "'2024-01-01 17:00:00',NULL,NULL,1,")) +
                 N(i + 1) + ")";
        });
  Batch(x,
        "INSERT INTO calendar_exceptions (ProjectID,UniqueID,CalendarUniqueID,FromDate,ToDate,Working) "
        "VALUES ",
        s.exceptions, [](int i) {
          // The remainder keeps the day within 1 to 28, so the date exists; with 30 exceptions the
          // last two fall on days 1 and 2 again.
          return "(1," + N(i + 1) + ",1,'2024-12-" + N(i % 28 + 1) + " 00:00:00','2024-12-" +
                 N(i % 28 + 1) + " 23:59:00',0)";
        });
  Batch(x,
        "INSERT INTO resource_information (ProjectID,ResourceID,ResourceUniqueID,Name,AvailableFrom,"
        "AvailableTo,Notes,StandardRate,OvertimeRate) VALUES ",
        s.resources, [](int i) {
          return "(1," + N(i + 1) + "," + N(i + 1) + ",'Resource " + N(i + 1) +
                 "','2024-01-01 00:00:00',NULL,'skill',50.000000,75.000000)";
        });
  Batch(x,
        "INSERT INTO task_information (ProjectID,TaskID,TaskUniqueID,Name,StartDate,BaselineStart,"
        "FinishDate,BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,Duration,"
        "OutlineLevel,PercentComplete,DurationDisplayUnits) VALUES ",
        s.tasks, [](int i) {
          // The outline level cycles through 1 to 4, so task 5 is back at level 1; apart from
          // numbers and names, the tasks are otherwise alike.
          return "(1," + N(i + 1) + "," + N(i + 1) + ",'Task " + N(i + 1) +
                 " of the plan','2024-03-04 08:00:00','2024-03-04 08:00:00','2024-03-08 17:00:00',"
                 "'2024-03-08 17:00:00','2024-03-04 08:00:00',NULL,'2024-02-01 10:00:00',1250.500000,"
                 "100.000000,2400," +
                 N(i % 4 + 1) + ",40,7)";
        });
  Batch(x,
        "INSERT INTO task_dependencies (ProjectID,PredecessorTaskUniqueID,DependencyUniqueID,LinkLag,"
        "SuccessorTaskUniqueID,LinkType) VALUES ",
        s.links, [&](int i) {
          // Links form a chain, 1 to 2, 2 to 3 and so on; the remainder takes the successor of the
          // last task back to task 1. The link type cycles through 0 to 3.
          return "(1," + N(i % s.tasks + 1) + "," + N(i + 1) + ",0," + N((i + 1) % s.tasks + 1) + "," +
                 N(i % 4) + ")";
        });
  Batch(x,
        "INSERT INTO assignment_information (ProjectID,TaskUniqueID,ResourceUniqueID,AssignmentUniqueID,"
        "StartDate,FinishDate,BaselineStart,BaselineFinish,ActualFinish,ActualStart,Confirmed) VALUES ",
        s.assignments, [&](int i) {
          // Halving the index gives neighbouring rows the same task: indexes 0 and 1 are task 1
          // with resources 1 and 2, indexes 2 and 3 task 2 with resources 3 and 4. With twice as
          // many assignments as tasks, each task gets exactly two.
          return "(1," + N(i / 2 % s.tasks + 1) + "," + N(i % s.resources + 1) + "," + N(i + 1) +
                 ",'2024-03-04 08:00:00','2024-03-08 17:00:00','2024-03-04 08:00:00',"
                 "'2024-03-08 17:00:00',NULL,'2024-03-04 08:00:00',1)";
        });
  x.CommitTrans();
}

}  // namespace zemra::bench
