// Shared setup and readers of the export tests.
#include "tests/export/export_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "export/literals.h"
#include "platform/odbc/date_time.h"
#include "platform/odbc/sql_text.h"

using zemra::odbc::CTime;
using zemra::odbc::ParseDateTimeText;
using zemra::odbc::QuoteSqlText;
using zemra::exporting::Exporter;
using zemra::test::Backend;
using zemra::test::CreateSchemaDb;
using zemra::test::DbRole;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;




// Creates pairs of product and exchange databases, runs exports between them and turns what the
// exchange database holds into text that tests can compare. A test makes a pair, may fill the
// product side with the hand-written projects below, runs the export, and then reads the result as
// a full dump or as a map of ids. Dates are brought to one spelling so that different back ends
// can be compared, and rows are sorted because the queries ask for no order.
ExportDbs MakeExportDbs(Backend backend, bool withSample) {
  // The product database takes the second login, so that a login sent to the wrong side fails.
  ExportDbs dbs{CreateSchemaDb(backend, SchemaKind::kProduct, withSample, DbRole::kSecond),
                CreateSchemaDb(backend, SchemaKind::kExchange)};
  return dbs;
}

// Passes the product login first and the exchange login second; all six arguments are strings, so
// the compiler would not notice a swap. The result code comes back unchanged.
int RunExportData(Exporter& exporter, const ExportDbs& dbs, long projectId) {
  return exporter.ExportData(dbs.product.dsn, dbs.product.uid, dbs.product.pwd, dbs.exchange.dsn,
                             dbs.exchange.uid, dbs.exchange.pwd, projectId);
}

const std::vector<std::string>& ExchangeTables() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The order fixes the order of the dump, and a table missing from this list would be
  // invisible to every before-and-after comparison.
  static const std::vector<std::string> kTables = {
      "project_information",    "task_information",    "resource_information",
      "assignment_information", "task_dependencies",   "calendars",
      "calendar_exceptions",    "calendar_working_times", "task_percent_complete"};
  return kTables;
}

// Text that is "NULL" or does not parse as a date comes back unchanged, so the function can be
// applied to any column without knowing its type.
std::string NormDate(const std::string& text) {
  if (text == "NULL") return text;
  CTime t;
  if (!ParseDateTimeText(text, &t)) return text;
  char buf[32];
  // A four-digit year gives 19 characters, for example "1999-03-07 08:05:00", well within the
  // buffer.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(),
                t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
  return buf;
}

// Gives equal numbers equal text: "12.5" and "12.50" both become "12.500000". Text that does not
// start with a number, the empty string included, comes back unchanged.
std::string NormNumber(const std::string& text) {
  if (text == "NULL") return text;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod leaves end at the start when it could read nothing; this tells "abc" from a real "0".
  if (end == text.c_str()) return text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// Writes each table as its name in brackets followed by one line per row, with "|" after each
// value. Numbers keep the spelling the driver gave them; only dates are normalised.
std::string DumpExchange(const TestDb& db) {
  std::string out;
  for (const std::string& table : ExchangeTables()) {
    out += "[" + table + "]\n";
    std::vector<std::vector<std::string>> rows;
    try {
      rows = QueryRows(db, "SELECT * FROM " + table);
    } catch (...) {
      // A table that cannot be read leaves a marker, and the dump goes on with the next table.
      out += "<unreadable>\n";
      continue;
    }
    std::vector<std::string> lines;
    for (const auto& row : rows) {
      std::string line;
      for (const std::string& v : row) line += NormDate(v) + "|";
      lines.push_back(line);
    }
    // Without ORDER BY the server may return rows in any order. Sorting keeps duplicates, so a row
    // written twice still shows up as a difference.
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) out += l + "\n";
  }
  return out;
}

// Maps the text of keyColumn to the text of uniqueColumn. If a key occurs more than once, the last
// row read wins.
std::map<std::string, std::string> ReadIdMap(const TestDb& exchange, const std::string& table,
                                             const std::string& keyColumn,
                                             const std::string& uniqueColumn) {
  std::map<std::string, std::string> map;
  for (const auto& row :
       QueryRows(exchange, "SELECT " + keyColumn + "," + uniqueColumn + " FROM " + table))
    map[row[0]] = row[1];
  return map;
}

// Holds quotes, a backslash and a statement that would delete the tasks if the name were ever put
// into SQL unquoted.
const char* const kQuoteName = "O'Brien's plan\\'); DELETE FROM task_information; --";
// UTF-8 bytes written as escapes, so the encoding of the source file does not matter. A hex escape
// runs on while hex digits follow, so the next character must not be one.
const char* const kNonAsciiName = "Zo\xC3\xAB M\xC3\xBCller \xE2\x80\x94 \xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD";

// Loads project 5, full of awkward values, and a small project 6 whose rows show whether an export
// of project 5 picks up anything foreign. Ids refer to each other across the tables: project 5
// uses calendar 9, project 6 calendar 1.
void LoadOwnProject(const TestDb& p) {
  // Rows go in ascending key order so that every server hands them back in the same order.
  const std::string quote = QuoteSqlText(kQuoteName);
  const std::string nonAscii = QuoteSqlText(kNonAsciiName);
  const char* project =
      "INSERT INTO project (proj_id,proj_name,start_date,finish_date,subject,version,cost,"
      "cost_units,duration,duration_units,actual_start,actual_finish,actual_cost,percent_complete,"
      "created_on,created_by,status,template,cal_id) VALUES ";
  // The name already carries its own quotes from QuoteSqlText, so none are added here. The subject
  // holds a backslash followed by the letter n, not a line break.
  Exec(p, std::string(project) + "(5," + quote +
              ",'1999-03-07 08:05:00',NULL,'Sub''ject \\n 100%',3,12.5,'USD',40,'h',NULL,NULL,0,"
              "10,'1999-01-01 00:00:00',1,1,0,9)");
  Exec(p, std::string(project) +
              "(6,'Other','2001-01-01 00:00:00','2001-02-01 00:00:00','',1,0,'',1,'d',NULL,NULL,"
              "0,0,NULL,1,0,0,1)");

  const char* task =
      "INSERT INTO task (proj_id,task_id,task_name,start_date,finish_date,cost,duration,"
      "duration_units,actual_start,actual_finish,actual_cost,created_on,notes,percent_complete,"
      "priority,parent_id,constraint_type,constraint_date,task_level) VALUES ";
  // Values outside the usual range: a negative cost and 150 percent complete.
  Exec(p, std::string(task) + "(5,10," + nonAscii +
              ",'1999-03-08 09:00:00','1999-03-10 17:30:00',-5.5,3,'Days','1999-03-08 09:15:00',"
              "'1970-01-01 12:00:00',7.25,'1999-03-01 00:00:00','n',150,'high',0,'ASAP',NULL,1)");
  // The opposite end: -3 percent and mostly NULL columns. Tasks 20 and 30 both have task 10 as
  // parent.
  Exec(p, std::string(task) + "(5,20," + quote +
              ",NULL,NULL,1234.5,8,'HRS',NULL,NULL,-1,NULL,NULL,-3,NULL,10,NULL,NULL,2)");
  Exec(p, std::string(task) +
              "(5,30,'',NULL,NULL,0,0,'12',NULL,NULL,0,NULL,NULL,100,NULL,10,NULL,NULL,2)");
  Exec(p, std::string(task) +
              "(6,40,'Elsewhere',NULL,NULL,0,1,'w',NULL,NULL,0,NULL,NULL,0,NULL,0,NULL,NULL,1)");

  const char* resource =
      "INSERT INTO resource (res_id,res_name,password,res_type_id,desig_id,dept_id,rate,"
      "overtime_rate,rate_units,available_from,available_to,email,skills,create_project,"
      "createpermit,level_id) VALUES ";
  Exec(p, std::string(resource) +
              "(3," + nonAscii + ",'pw3',1,1,1,10,-1,'h',NULL,'2000-01-02 00:00:00','z@x','',0,0,1)");
  Exec(p, std::string(resource) +
              "(7,'Ann','secret',1,1,1,-2.5,12.5,'h','1999-01-01 08:00:00',NULL,'ann@x'," + quote +
              ",1,1,1)");
  Exec(p, std::string(resource) + "(9,'Bob',NULL,1,1,1,0,0,NULL,NULL,NULL,NULL,NULL,0,0,1)");

  const char* assignment =
      "INSERT INTO assignment (proj_id,task_id,res_id,percent_assigned,start_date,finish_date,"
      "actual_start,actual_finish,confirmed_flag,mail_flag,assign_flag,assignment_date,"
      "assignedres_id) VALUES ";
  Exec(p, std::string(assignment) +
              "(5,10,3,100,'1999-03-08 09:00:00','1999-03-10 17:30:00','1999-05-05 08:00:00',"
              "'1999-05-09 16:00:00',1,0,0,NULL,3)");
  Exec(p, std::string(assignment) + "(5,10,7,50,NULL,NULL,NULL,NULL,0,1,1,NULL,7)");
  Exec(p, std::string(assignment) + "(5,20,3,100,NULL,NULL,NULL,NULL,1,0,0,NULL,3)");
  // Resource 99 is in no resource row: the assignment is left out.
  Exec(p, std::string(assignment) + "(5,20,99,100,NULL,NULL,NULL,NULL,1,0,0,NULL,99)");
  Exec(p, std::string(assignment) + "(6,40,9,100,NULL,NULL,NULL,NULL,0,0,0,NULL,9)");

  const char* progress =
      "INSERT INTO progress (proj_id,task_id,res_id,date,percent_complete,no_hours_worked,"
      "remarks) VALUES ";
  Exec(p, std::string(progress) + "(5,10,3,'1999-03-08 00:00:00',20,4,'ok')");
  // Same task and resource as the row above, one day later and above 100 percent.
  Exec(p, std::string(progress) + "(5,10,3,'1999-03-09 00:00:00',150,4,NULL)");
  Exec(p, std::string(progress) + "(6,40,9,'2001-01-02 00:00:00',5,1,NULL)");

  const char* link = "INSERT INTO task_link (proj_id,task_id,pred_id,pred_type,time_lag,succ_id) VALUES ";
  Exec(p, std::string(link) + "(5,20,10,'FS',-2,0)");
  Exec(p, std::string(link) + "(5,30,10,'SS',0,0)");
  // The link type is in lower case here, unlike in the other rows.
  Exec(p, std::string(link) + "(5,30,20,'fs',5,0)");
  Exec(p, std::string(link) + "(5,30,40,'SF',1,0)");  // predecessor in project 6: left out
  // Task 20 now waits for 30, which already waits for 20; the next row closes a second loop
  // between 10 and 20.
  Exec(p, std::string(link) + "(5,20,30,'SF',3,NULL)");
  Exec(p, std::string(link) + "(5,10,20,'FF',0,NULL)");

  Exec(p, "INSERT INTO calendar (cal_id,cal_name,shift) VALUES (1,'Night',2)");
  Exec(p, "INSERT INTO calendar (cal_id,cal_name,shift) VALUES (9,'Dienstplan ''A''',1)");
  const char* holiday =
      "INSERT INTO calendar_holidays (cal_id,day,date,from_date,to_date,working,notes) VALUES ";
  Exec(p, std::string(holiday) +
              "(9,1,'1999-12-25 00:00:00','1999-12-25 00:00:00','1999-12-26 23:59:00',0,1)");
  // This exception has no end date and is marked as working.
  Exec(p, std::string(holiday) + "(9,2,NULL,'2000-01-01 00:00:00',NULL,1,NULL)");
  Exec(p, std::string(holiday) + "(1,1,NULL,'2000-02-01 00:00:00',NULL,0,NULL)");
  const char* work =
      "INSERT INTO calendar_work (cal_id,day,working,first_start,first_finish,second_start,"
      "second_finish,third_start,third_finish) VALUES ";
  for (int day = 1; day <= 7; ++day) {
    // Days 2 to 6 get two shifts; days 1 and 7 are marked as not working but still carry a pair of
    // times.
    bool weekday = day >= 2 && day <= 6;
    // The day is pasted behind "1999-01-0", which gives a valid date only for a single digit: day
    // 3 becomes 1999-01-03.
    std::string d = std::to_string(day);
    if (weekday)
      Exec(p, std::string(work) + "(9," + d +
                  ",1,'1999-01-0" + d + " 08:00:00','1999-01-0" + d + " 12:00:00','1999-01-0" + d +
                  " 13:00:00','1999-01-0" + d + " 17:00:00',NULL,NULL)");
    else
      Exec(p, std::string(work) + "(9," + d +
                  ",0,'1970-01-01 08:00:00','1970-01-01 12:00:00',NULL,NULL,NULL,NULL)");
  }
  // A shift across midnight: from 20:00 to 04:00 on the next date, so the finish has an earlier
  // clock time than the start.
  Exec(p, std::string(work) + "(1,1,1,'1999-01-01 20:00:00','1999-01-02 04:00:00',NULL,NULL,NULL,NULL)");
}
