// Databases and exchange rows for the import tests; see import_db.h.
#include "tests/import/import_db.h"

#include <algorithm>

using zemra::importing::Importer;
using zemra::test::Backend;
using zemra::test::CreateSchemaDb;
using zemra::test::DbRole;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;



// Builds the databases and rows that the import tests start from and reads the results back. The
// row builders return lists of column names and finished SQL literals, With changes single
// columns, and InsertRow joins a list into one INSERT statement. No quoting happens in InsertRow,
// so text has to pass through Lit or already be a literal. WriteSmallProject combines these into
// one exchange project, SeedProduct fills the other side, and the sorted readers make results
// comparable whatever order a backend returns.
std::string Lit(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Inside an SQL string an apostrophe is written twice: it's becomes 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The braces fill the two members in declaration order. Both have the same type, so swapping them
// would still compile.
ImportDbs CreateImportDbs(Backend backend) {
  // The product database takes the second login, so that a login sent to the wrong side fails.
  return {CreateSchemaDb(backend, SchemaKind::kExchange),
          CreateSchemaDb(backend, SchemaKind::kProduct, false, DbRole::kSecond)};
}

// Names and values grow in step: A with 1 and B with 'x' give (A,B) VALUES (1,'x'). The comma
// depends on the text gathered so far, so write a missing value as NULL, not as an empty string;
// cols itself must not be empty.
void InsertRow(const TestDb& db, const std::string& table, const Cols& cols) {
  std::string names, values;
  for (const auto& [name, value] : cols) {
    names += (names.empty() ? "" : ",") + name;
    values += (values.empty() ? "" : ",") + value;
  }
  Exec(db, "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
}

// Works on its own copy of base. Names are compared with case, so a different spelling is appended
// as a second column instead of replacing the first. If overrides repeats a name, the last value
// wins.
Cols With(Cols base, const Cols& overrides) {
  for (const auto& [name, value] : overrides) {
    auto it = std::find_if(base.begin(), base.end(), [&](const auto& c) { return c.first == name; });
    if (it != base.end()) {
      it->second = value;
    } else {
      base.emplace_back(name, value);
    }
  }
  return base;
}

namespace {
std::string N(int v) { return std::to_string(v); }
}  // namespace

Cols ProjectRow(int projectId) {
  return {{"ProjectID", N(projectId)},
          {"ProjectName", "'Bridge'"},
          {"StartDate", "'2024-03-04 08:00:00'"},
          {"FinishDate", "'2024-03-29 17:00:00'"},
          {"Subject", "'Build it'"},
          {"Version", "2"},
          {"DurationEnteredIn", "5"}};
}

Cols CalendarRow(int uniqueId, const std::string& name, int projectId) {
  return {{"CalendarUniqueID", N(uniqueId)},
          {"ProjectID", N(projectId)},
          {"CalendarName", Lit(name)},
          {"IsBaseCalendar", "1"}};
}

// A day off leaves the four time columns out of the INSERT, and the import test expects them as
// NULL in the product database. The third pair of times is never filled here.
Cols WorkRow(int uniqueId, int calendarId, int day, int working, int projectId) {
  Cols row = {{"ProjectID", N(projectId)},
              {"UniqueID", N(uniqueId)},
              {"CalendarUniqueID", N(calendarId)},
              {"Working", N(working)},
              {"DayofWeek", N(day)}};
  if (working != 0) {
    row = With(row, {{"FromTime1", "'2024-01-01 08:00:00'"},
                     {"ToTime1", "'2024-01-01 12:00:00'"},
                     {"FromTime2", "'2024-01-01 13:00:00'"},
                     {"ToTime2", "'2024-01-01 17:00:00'"}});
  }
  return row;
}

// One whole day, 15 March 2024; use With for other dates.
Cols ExceptionRow(int uniqueId, int calendarId, int working, int projectId) {
  return {{"ProjectID", N(projectId)},
          {"UniqueID", N(uniqueId)},
          {"CalendarUniqueID", N(calendarId)},
          {"FromDate", "'2024-03-15 00:00:00'"},
          {"ToDate", "'2024-03-15 23:59:00'"},
          {"Working", N(working)}};
}

// The unique id comes first, then the ResourceID. Assignments refer to the unique id.
Cols ResourceRow(int uniqueId, int resourceId, const std::string& name, int projectId) {
  return {{"ProjectID", N(projectId)},
          {"ResourceID", N(resourceId)},
          {"ResourceUniqueID", N(uniqueId)},
          {"Name", Lit(name)},
          {"AvailableFrom", "'2024-01-01 00:00:00'"},
          {"AvailableTo", "'2024-12-31 00:00:00'"},
          {"Notes", "'welding'"},
          {"StandardRate", "50.5"},
          {"OvertimeRate", "75"}};
}

// As with resources, the unique id comes before the visible task number, and links and assignments
// use the unique id. NULL stands unquoted because values are SQL literals; in quotes it would be a
// text.
Cols TaskRow(int uniqueId, int taskId, const std::string& name, int projectId) {
  return {{"ProjectID", N(projectId)},
          {"TaskID", N(taskId)},
          {"TaskUniqueID", N(uniqueId)},
          {"Name", Lit(name)},
          {"StartDate", "'2024-03-04 08:00:00'"},
          {"BaselineStart", "'2024-03-04 08:00:00'"},
          {"FinishDate", "'2024-03-08 17:00:00'"},
          {"BaselineFinish", "'2024-03-08 17:00:00'"},
          {"ActualStart", "'2024-03-04 09:00:00'"},
          {"ActualFinish", "NULL"},
          {"Created", "'2024-02-01 10:30:00'"},
          {"Cost", "1250.25"},
          {"ActualCost", "100"},
          {"Duration", "4800"},
          {"OutlineLevel", "1"},
          {"PercentComplete", "40"},
          {"DurationDisplayUnits", "7"}};
}

// Predecessor and successor are task unique ids, not task numbers. The import test expects link
// type 1 as FS and 3 as SS.
Cols LinkRow(int uniqueId, int predecessor, int successor, int linkType, int projectId) {
  return {{"ProjectID", N(projectId)},
          {"PredecessorTaskUniqueID", N(predecessor)},
          {"DependencyUniqueID", N(uniqueId)},
          {"LinkLag", "0"},
          {"SuccessorTaskUniqueID", N(successor)},
          {"LinkType", N(linkType)}};
}

Cols AssignmentRow(int uniqueId, int taskUid, int resourceUid, int projectId) {
  return {{"ProjectID", N(projectId)},
          {"TaskUniqueID", N(taskUid)},
          {"ResourceUniqueID", N(resourceUid)},
          {"AssignmentUniqueID", N(uniqueId)},
          {"StartDate", "'2024-03-04 08:00:00'"},
          {"FinishDate", "'2024-03-08 17:00:00'"},
          {"BaselineStart", "'2024-03-04 08:00:00'"},
          {"BaselineFinish", "'2024-03-08 17:00:00'"},
          {"ActualFinish", "NULL"},
          {"ActualStart", "'2024-03-04 09:00:00'"},
          {"Confirmed", "1"}};
}

// Unique ids differ from the visible numbers on purpose of the checks: Ann is uid 1 but ResourceID
// 5, and task 1 has uid 11. An import that confused the two would link the wrong rows or none. The
// project test spells out the resulting rows, so changes here must be matched there.
void WriteSmallProject(const TestDb& x) {
  InsertRow(x, "project_information", ProjectRow());
  InsertRow(x, "calendars", CalendarRow(1, "Standard"));
  for (int day = 1; day <= 7; ++day) {
    // The day number doubles as the row's unique id. Days 1 and 7 get working 0, the other five
    // get 1.
    InsertRow(x, "calendar_working_times", WorkRow(day, 1, day, (day == 1 || day == 7) ? 0 : 1));
  }
  InsertRow(x, "calendar_exceptions", ExceptionRow(1, 1, 0));
  InsertRow(x, "calendar_exceptions",
            With(ExceptionRow(2, 1, 1), {{"FromDate", "'2024-03-23 00:00:00'"}}));
  InsertRow(x, "resource_information", ResourceRow(1, 5, "Ann"));
  InsertRow(x, "resource_information", ResourceRow(2, 9, "Bob"));
  InsertRow(x, "task_information", TaskRow(11, 1, "Survey"));
  InsertRow(x, "task_information", TaskRow(12, 2, "Foundations"));
  InsertRow(x, "task_information", TaskRow(13, 3, "Deck"));
  InsertRow(x, "task_dependencies", LinkRow(1, 11, 12, 1));
  // Only the lag differs from the default link, 480 instead of 0.
  InsertRow(x, "task_dependencies", With(LinkRow(2, 12, 13, 3), {{"LinkLag", "480"}}));
  InsertRow(x, "assignment_information", AssignmentRow(1, 11, 1));
  InsertRow(x, "assignment_information", AssignmentRow(2, 12, 2));
}

// Office must stay different from the small project's calendar Standard, because a calendar name
// that is already taken makes the import return 87.
void SeedProduct(const TestDb& p) {
  Exec(p, "INSERT INTO calendar (cal_id,cal_name,shift) VALUES (3,'Office',1)");
  Exec(p,
       "INSERT INTO project (proj_id,proj_name,start_date,finish_date,cal_id,subject,version,cost,"
       "cost_units,duration,duration_units,status,template) VALUES "
       "(7,'Old','2023-01-02 08:00:00','2023-02-03 17:00:00',3,'kept',1,0.0,'',0,'d',0,0)");
  Exec(p,
       "INSERT INTO resource (res_id,res_name,password,res_type_id,desig_id,dept_id,create_project,"
       "createpermit,rate,overtime_rate,rate_units,available_from,available_to,email,skills,level_id)"
       " VALUES (4,'Zed','secret',1,1,1,0,0,10,15,'$',NULL,NULL,' ','',1)");
  Exec(p,
       "INSERT INTO task (proj_id,task_id,task_name,start_date,finish_date,cost,duration,"
       "duration_units,actual_start,actual_finish,actual_cost,created_on,notes,percent_complete,"
       "priority,parent_id,constraint_type,constraint_date,task_level) VALUES "
       "(7,1,'Old task','2023-01-02 08:00:00','2023-01-05 17:00:00',5,60,'d',NULL,NULL,0,NULL,'',0,"
       "'',0,'',NULL,1)");
}

// SQL promises no row order without ORDER BY. Rows are compared as text, column by column, so 10
// sorts before 9; expected rows have to follow that order.
Rows Sorted(const TestDb& db, const std::string& sql) {
  Rows rows = QueryRows(db, sql);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The tables keep the order of this list, so two snapshots compare table by table. A table missing
// from the list is not covered by the checks for unchanged data.
std::vector<Rows> ProductSnapshot(const TestDb& p) {
  std::vector<Rows> tables;
  for (const char* table : {"project", "task", "resource", "assignment", "task_link", "calendar",
                            "calendar_holidays", "calendar_work", "progress"}) {
    tables.push_back(Sorted(p, std::string("SELECT * FROM ") + table));
  }
  return tables;
}

// Source login first, then destination. The result is the import's return code, 0 when it
// succeeds; the new project's number is read from the importer afterwards.
int Import(Importer& importer, const ImportDbs& dbs, long projectId) {
  return importer.ImportToORLO(dbs.exchange.dsn, dbs.exchange.uid, dbs.exchange.pwd, dbs.product.dsn,
                               dbs.product.uid, dbs.product.pwd, projectId);
}
