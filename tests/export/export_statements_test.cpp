// The exact statement texts of one small export, as the Exporter hands them to the database layer
// (before dialect adaptation), on both connections and in order.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/export/export_fixture.h"

namespace {

using zemra::exporting::Exporter;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::Exec;
using zemra::test::TestDb;

// Formats printf-style into a fixed buffer, so a result longer than 2047 characters would be cut.
// It lets an expected statement be written as a template with its values listed after it.
std::string F(const char* fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Puts in just enough rows for each kind of statement to appear. Task 1 has an assignment and a
// progress entry and task 2 has neither, so the expected list shows both a lookup that leads to an
// INSERT and one that finds nothing. The apostrophe in the project name must be doubled again on
// its way out.
void LoadTinyProject(const TestDb& p) {
  Exec(p, "INSERT INTO project (proj_id,proj_name,start_date,finish_date,subject,version,cost,"
          "cost_units,duration,duration_units,actual_start,actual_finish,actual_cost,"
          "percent_complete,created_on,created_by,status,template,cal_id) VALUES "
          "(1,'P''1','1999-03-07 08:05:00',NULL,'S',1,0,'',40,'d',NULL,NULL,0,0,NULL,1,0,0,2)");
  // The column list is shared by both tasks; each call below appends its own VALUES tuple in this
  // order.
  const char* task =
      "INSERT INTO task (proj_id,task_id,task_name,start_date,finish_date,cost,duration,"
      "duration_units,actual_start,actual_finish,actual_cost,created_on,notes,percent_complete,"
      "priority,parent_id,constraint_type,constraint_date,task_level) VALUES ";
  // Unit 'd' gives code 7 in the expected INSERT, and the NULL finish date gives NULL in both
  // FinishDate and BaselineFinish.
  Exec(p, std::string(task) + "(1,1,'T1','1999-03-08 09:00:00',NULL,2.5,2,'d',NULL,NULL,0,NULL,"
                              "NULL,50,NULL,0,NULL,NULL,1)");
  // An empty unit text gives code 0. The last value, task_level 2, is what arrives as
  // OutlineLevel.
  Exec(p, std::string(task) + "(1,2,'T2',NULL,NULL,0,1,'',NULL,NULL,0,NULL,NULL,0,NULL,1,NULL,"
                              "NULL,2)");
  // The rates 10 and 0.5 are expected with six decimals. The skills column feeds Notes, and its
  // NULL is written as an empty text, unlike the two NULL dates, which stay NULL.
  Exec(p, "INSERT INTO resource (res_id,res_name,password,res_type_id,desig_id,dept_id,rate,"
          "overtime_rate,rate_units,available_from,available_to,email,skills,create_project,"
          "createpermit,level_id) VALUES (4,'R','pw',1,1,1,10,0.5,NULL,NULL,NULL,'r@x',NULL,0,0,1)");
  Exec(p, "INSERT INTO assignment (proj_id,task_id,res_id,percent_assigned,start_date,finish_date,"
          "actual_start,actual_finish,confirmed_flag,mail_flag,assign_flag,assignment_date,"
          "assignedres_id) VALUES (1,1,4,100,NULL,NULL,NULL,NULL,1,0,0,NULL,4)");
  // The value 150 is above 100 on purpose: progress percentages are expected to go out as stored.
  Exec(p, "INSERT INTO progress (proj_id,task_id,res_id,date,percent_complete,no_hours_worked,"
          "remarks) VALUES (1,1,4,NULL,150,1,NULL)");
  // The expected successor is task 2, taken from task_id, while succ_id is 0 here and does not
  // appear in the INSERT.
  Exec(p, "INSERT INTO task_link (proj_id,task_id,pred_id,pred_type,time_lag,succ_id) VALUES "
          "(1,2,1,'FS',0,0)");
  Exec(p, "INSERT INTO calendar (cal_id,cal_name,shift) VALUES (2,'Cal',1)");
  // The export takes its range from from_date and to_date; the NULL in the date column has no
  // effect on the expected row.
  Exec(p, "INSERT INTO calendar_holidays (cal_id,day,date,from_date,to_date,working,notes) VALUES "
          "(2,1,NULL,'1999-12-25 00:00:00','1999-12-26 00:00:00',0,NULL)");
  // Only the first period is filled, so the expected INSERT has two times followed by four NULLs.
  Exec(p, "INSERT INTO calendar_work (cal_id,day,working,first_start,first_finish,second_start,"
          "second_finish,third_start,third_finish) VALUES "
          "(2,2,1,'1999-01-04 08:00:00','1999-01-04 12:00:00',NULL,NULL,NULL,NULL)");
}

// The column lists repeat the SELECT texts character for character, so both the order and the
// brackets count. They name more columns than the export writes: cost and template, for instance,
// are read here but appear in no project INSERT.
const char kProjectColumns[] =
    "[proj_id],[proj_name],[start_date],[finish_date],[subject],[version],[cost],[cost_units],"
    "[duration],[duration_units],[actual_start],[actual_finish],[actual_cost],[percent_complete],"
    "[created_on],[created_by],[status],[template],[cal_id]";
const char kTaskColumns[] =
    "[proj_id],[task_id],[task_name],[start_date],[finish_date],[cost],[duration],[duration_units],"
    "[actual_start],[actual_finish],[actual_cost],[created_on],[notes],[percent_complete],"
    "[priority],[parent_id],[constraint_type],[constraint_date],[task_level]";
const char kResourceColumns[] =
    "[res_id],[res_name],[password],[res_type_id],[desig_id],[dept_id],[rate],[overtime_rate],"
    "[rate_units],[available_from],[available_to],[email],[skills],[create_project],"
    "[createpermit],[level_id]";
const char kAssignmentColumns[] =
    "[proj_id],[task_id],[res_id],[percent_assigned],[start_date],[finish_date],[actual_start],"
    "[actual_finish],[confirmed_flag],[mail_flag],[assign_flag],[assignment_date],"
    "[assignedres_id]";
const char kProgressColumns[] =
    "[proj_id],[task_id],[res_id],[date],[percent_complete],[no_hours_worked],[remarks]";
const char kLinkColumns[] = "[proj_id],[task_id],[pred_id],[pred_type],[time_lag],[succ_id]";

// Builds the expected text of a read from the product database, with the "S: " mark already in
// front. An empty where leaves the clause out, as for resources, which are read whole and not by
// project.
std::string Select(const char* columns, const char* table, const char* where) {
  std::string s = std::string("S: SELECT ") + columns + " FROM [dbo].[" + table + "]";
  if (*where) s += std::string(" WHERE ") + where;
  return s;
}

class ExportStatements : public testing::TestWithParam<Backend> {};

TEST_P(ExportStatements, TinyProjectSendsExactlyTheseTexts) {
  // The sample must stay out: resources are read without a filter, so its rows would add
  // statements to the list.
  ExportDbs dbs = MakeExportDbs(GetParam(), false);
  LoadTinyProject(dbs.product);

  Exporter exporter;
  std::vector<std::string> seen;
  // The observers have to be set before the run. Both append to one vector, so the list also fixes
  // how reads from the product side (S) interleave with statements on the exchange side (D). They
  // hold seen by reference, so it must stay in scope while the export runs.
  exporter.ObserveStatements([&](const std::string& s) { seen.push_back("S: " + s); },
                             [&](const std::string& s) { seen.push_back("D: " + s); });
  ASSERT_EQ(0, RunExportData(exporter, dbs, 1));

  // The texts are in the form used before adaptation: INSERT without INTO, CONVERT(smallint,...)
  // and [dbo] names. Dates are month first with padded day and month but an unpadded time, so
  // 08:05:00 becomes 8:5:0.
  const std::string d = "D: ";
  // The order follows the references. Resources precede tasks because assignments need their new
  // ids; each task is finished with its assignments and progress before the next begins; links
  // wait until all tasks have ids, and the calendar comes last. Every INSERT has a max query just
  // before it, and the new id is that maximum plus one: task 1 finds an empty table and gets 1,
  // task 2 then gets 2. Task 2 has no assignment or progress rows, so its two reads are followed
  // by no max query.
  const std::vector<std::string> expected = {
      Select(kProjectColumns, "project", "proj_id = 1"),
      d + "SELECT max(projectid) FROM project_information",
      d + "INSERT Project_Information(ProjectID,ProjectName,StartDate,FinishDate,Subject,Version,"
          "DurationEnteredIn) VALUES(1,'P''1','03/07/1999 8:5:0',NULL,'S',1,7)",
      Select(kResourceColumns, "resource", ""),
      d + "SELECT max(ResourceUniqueID) FROM Resource_information",
      d + "INSERT resource_information(ProjectID,ResourceID,ResourceUniqueID,Name,AvailableFrom,"
          "Availableto,Notes,StandardRate,OvertimeRate) VALUES(1,4,1,'R',NULL,NULL,'',"
          "10.000000,0.500000)",
      Select(kTaskColumns, "task", "proj_id = 1"),
      d + "SELECT max(TaskUniqueID) FROM task_information",
      d + "INSERT task_information(ProjectID,TaskID,TaskUniqueID,Name,StartDate,BaselineStart,"
          "FinishDate,BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,Duration,"
          "OutlineLevel,PercentComplete,DurationDisplayUnits) VALUES(1,1,1,'T1',"
          "'03/08/1999 9:0:0','03/08/1999 9:0:0',NULL,NULL,NULL,NULL,NULL,2.500000,0.000000,2,1,"
          "CONVERT(smallint,50),7)",
      Select(kAssignmentColumns, "assignment", "proj_id = 1 AND task_id = 1"),
      d + "SELECT max(AssignmentUniqueID) FROM assignment_information",
      d + F("INSERT assignment_information(ProjectID,TaskUniqueID,ResourceUniqueID,"
            "AssignmentUniqueID,StartDate,FinishDate,BaselineStart,BaselineFinish,ActualFinish,"
            "ActualStart,Confirmed) VALUES(%ld,%ld,%ld,%ld,%s,%s,%s,%s,%s,%s,%d)",
            1L, 1L, 1L, 1L, "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", 1),
      Select(kProgressColumns, "progress", "proj_id = 1 AND task_id = 1"),
      d + "select max(UniqueID) from Task_percent_complete",
      d + F("INSERT Task_percent_complete(ProjectID,UniqueID,TaskUniqueID,PercentCompleted) "
            "VALUES(%ld,%ld,%ld,%ld)",
            1L, 1L, 1L, 150L),
      d + "SELECT max(TaskUniqueID) FROM task_information",
      d + "INSERT task_information(ProjectID,TaskID,TaskUniqueID,Name,StartDate,BaselineStart,"
          "FinishDate,BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,Duration,"
          "OutlineLevel,PercentComplete,DurationDisplayUnits) VALUES(1,2,2,'T2',NULL,NULL,NULL,"
          "NULL,NULL,NULL,NULL,0.000000,0.000000,1,2,CONVERT(smallint,0),0)",
      Select(kAssignmentColumns, "assignment", "proj_id = 1 AND task_id = 2"),
      Select(kProgressColumns, "progress", "proj_id = 1 AND task_id = 2"),
      Select(kLinkColumns, "task_link", "proj_id = 1"),
      d + "SELECT max(DependencyUniqueID) FROM Task_Dependencies",
      d + F("INSERT Task_Dependencies(ProjectID,PredecessorTaskUniqueID,DependencyUniqueID,LinkLag,"
            "SuccessorTaskUniqueID,LinkType) VALUES(%ld,%ld,%ld,%ld,%ld,%d)",
            1L, 1L, 1L, 0L, 2L, 1),
      Select("[cal_id],[cal_name],[shift]", "calendar", "cal_id = 2"),
      d + "SELECT max(CalendarUniqueID) FROM Calendars",
      d + F("INSERT Calendars(CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar) "
            "VALUES(%ld,%ld,'Standard',1)",
            1L, 1L),
      Select("[cal_id],[day],[date],[from_date],[to_date],[working],[notes]", "calendar_holidays",
             "cal_id = 2"),
      d + "SELECT max(UniqueID) FROM calendar_exceptions",
      d + F("INSERT calendar_exceptions(ProjectID,UniqueID,CalendarUniqueID,FromDate,ToDate,"
            "Working)VALUES(%ld,%ld,%ld,%s,%s,%d)",
            1L, 1L, 1L, "'12/25/1999 0:0:0'", "'12/26/1999 0:0:0'", 0),
      Select("[cal_id],[day],[working],[first_start],[first_finish],[second_start],"
             "[second_finish],[third_start],[third_finish]",
             "calendar_work", "cal_id = 2"),
      d + "Select max(UniqueID) from Calendar_Working_Times",
      d + F("INSERT Calendar_Working_Times(ProjectID,UniqueID,CalendarUniqueID,FromTime1,ToTime1,"
            "FromTime2,ToTime2,FromTime3,ToTime3,Working,DayofWeek) VALUES(%ld,%ld,%ld,%s,%s,%s,%s,"
            "%s,%s,%d,%d)",
            1L, 1L, 1L, "'01/04/1999 8:0:0'", "'01/04/1999 12:0:0'", "NULL", "NULL", "NULL",
            "NULL", 1, 2L),
  };
  // The whole lists are compared, so an extra, missing, reordered or reworded statement fails the
  // test. A deliberate change to any statement of the export has to be made in the expected list
  // too.
  EXPECT_EQ(expected, seen);
}

// The expected list does not depend on GetParam(), so the Exporter must send the same texts
// whichever back end is behind it.
INSTANTIATE_TEST_SUITE_P(Backends, ExportStatements, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
