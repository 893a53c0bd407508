// The raw baseline of the import benchmark; see raw_import.h.
#include "bench/import/raw_import.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"

namespace {

// Copies one project row by row from the exchange database to the product database inside a single
// transaction. Each section opens a query on the shared recordset r, loads the current row's
// columns into the shared array f and pastes them into the text of an INSERT. The order matters:
// the calendar number must exist before the project row and the working times use it, and the
// resource map must be filled before the assignments are written. Links and assignments refer to
// tasks and resources by unique id, so they are first translated through Lookup.
std::string Q(const std::string& s) { return "'" + s + "'"; }
// Turns an empty string into the bare keyword NULL and quotes anything else, so a missing date is
// stored as NULL and not as ''.
std::string D(const std::string& s) { return s.empty() ? "NULL" : Q(s); }

// Returns the next free number, one above what the query yields: 41 gives 42. If v stays empty,
// atol reads it as 0 and numbering starts at 1.
long Max(CDatabase& db, const char* query) {
  CRecordset r(&db);
  r.Open(CRecordset::dynaset, query);
  std::string v;
  if (!r.IsEOF()) r.GetFieldValue(0, v);
  r.Close();
  return std::atol(v.c_str()) + 1;
}

// Puts the first column of the first row into out and tells whether there was a row. After a miss
// out is empty, whatever it held before. Closing r lets the caller reuse one recordset for the
// next lookup.
bool Lookup(CRecordset& r, const std::string& query, std::string& out) {
  out.clear();
  r.Open(CRecordset::dynaset, query.c_str());
  bool found = !r.IsEOF();
  if (found) r.GetFieldValue(0, out);
  r.Close();
  return found;
}

}  // namespace

void RawImport(const std::string& exchangeConnect, const std::string& productConnect) {
  CDatabase x, p;
  x.OpenEx(exchangeConnect, CDatabase::noOdbcDialog);
  p.OpenEx(productConnect, CDatabase::noOdbcDialog);
  p.BeginTrans();
  CRecordset r(&x), lookup(&x);
  std::string f[16];
  // Overwrites f from index 0 in the order of the select list, so a value needed after the next
  // call must be copied out first, as calUid is. n may be at most 16, the size of f.
  auto row = [&](int n) {
    for (short i = 0; i < n; ++i) r.GetFieldValue(i, f[i]);
  };

  r.Open(CRecordset::dynaset, "select calendaruniqueid, calendarname from calendars where projectid=1");
  const std::string cal = std::to_string(Max(p, "Select max(cal_id) from calendar"));
  std::string calUid;
  if (!r.IsEOF()) {
    row(2);
    CRecordset check(&p);
    // The result is not looked at; the query runs because the baseline must bear the cost of the
    // import's lookups too.
    check.Open(CRecordset::dynaset, ("select cal_name from calendar where cal_name=" + Q(f[1])).c_str());
    check.Close();
    p.ExecuteSQL("insert into calendar (cal_id, cal_name,shift)values(" + cal + "," + Q(f[1]) + ",1)");
    calUid = f[0];
  }
  r.Close();

  r.Open(CRecordset::dynaset,
         "select projectid,projectname,startdate,finishdate,subject,version,durationenteredin from "
         "project_information where projectid =1");
  const std::string proj = std::to_string(Max(p, "Select max(proj_id) from project"));
  row(7);
  // The project is stored under the new number proj, not under its exchange id in f[0]. The
  // version f[5] goes in unquoted, so it has to read as an SQL number.
  p.ExecuteSQL(
      "insert into project (proj_id,proj_name,start_date,finish_date,cal_id,subject,version,cost,"
      "cost_units,duration,duration_units,status,template)values(" +
      proj + "," + Q(f[1]) + "," + D(f[2]) + "," + D(f[3]) + "," + cal + "," + Q(f[4]) + "," + f[5] +
      ",0.0,'',0,'d',0,0)");
  r.Close();

  r.Open(CRecordset::dynaset,
         "select dayofweek,working,fromtime1,totime1,fromtime2,totime2,fromtime3,totime3,calendaruniqueid "
         "from calendar_working_times where projectid =1");
  for (; !r.IsEOF(); r.MoveNext()) {
    row(9);
    // The query returns the working times of all the project's calendars, but only the first
    // calendar was copied, so rows of others are passed over.
    if (f[8] != calUid) continue;
    p.ExecuteSQL(
        "insert into calendar_work (cal_id,day,working,first_start,first_finish,second_start,"
        "second_finish,third_start,third_finish )values(" +
        cal + "," + f[0] + "," + f[1] + "," + D(f[2]) + "," + D(f[3]) + "," + D(f[4]) + "," + D(f[5]) +
        "," + D(f[6]) + "," + D(f[7]) + ")");
    // A non-working day is written twice: day 1 with working 0 gets its calendar_work row and also
    // a calendar_holidays row.
    if (f[1] == "0") {
      p.ExecuteSQL("INSERT into calendar_holidays(cal_id,day,working)values(" + cal + "," + f[0] + "," +
                   f[1] + ")");
    }
  }
  r.Close();

  r.Open(CRecordset::dynaset,
         "select working,calendaruniqueid,fromdate,todate from calendar_exceptions where projectid =1");
  // A second recordset is needed because r is still stepping through the exceptions while this one
  // runs a query for each of them.
  CRecordset day(&x);
  for (; !r.IsEOF(); r.MoveNext()) {
    row(4);
    day.Open(CRecordset::dynaset,
             ("select dayofweek,working from calendar_working_times where projectid=1and "
              "calendaruniqueid = " +
              f[1])
                 .c_str());
    std::string d, w;
    day.GetFieldValue(0, d);
    day.GetFieldValue(1, w);
    day.Close();
    p.ExecuteSQL("insert into calendar_holidays values(" + cal + "," + d + ",NULL," + D(f[2]) + "," +
                 D(f[3]) + "," + w + ",0)");
  }
  r.Close();

  r.Open(CRecordset::dynaset,
         "select resourceuniqueid,resourceid,name,standardrate,overtimerate,availablefrom,availableto,"
         "notes from resource_information where projectid =1");
  // The maximum is read once and then counted up in memory: if the largest res_id is 7, the
  // resources get 8, 9 and so on.
  long next = Max(p, "Select max(res_id) from resource");
  std::unordered_map<std::string, std::string> resources;
  for (; !r.IsEOF(); r.MoveNext()) {
    row(8);
    CRecordset check(&p);
    check.Open(CRecordset::dynaset, ("select res_name from resource where res_name=" + Q(f[2])).c_str());
    check.Close();
    const std::string number = std::to_string(next++);
    // The key is resourceid, not resourceuniqueid, so an assignment needs a lookup before it can
    // use this map.
    resources[f[1]] = number;
    p.ExecuteSQL(
        "insert into resource (res_id,res_name,password,res_type_id,desig_id,dept_id,create_project,"
        "createpermit,rate,overtime_rate,rate_units,available_from,available_to,email,skills,level_id)"
        "values(" +
        number + "," + Q(f[2]) + ",'x',1,1,1,0,0," + f[3] + "," + f[4] + ",'$'," + D(f[5]) + "," +
        D(f[6]) + ",' '," + Q(f[7]) + ",1)");
  }
  r.Close();

  r.Open(CRecordset::dynaset,
         "select taskuniqueid,taskid,name,startdate,finishdate,cost,actualstart,actualfinish,actualcost,"
         "created,notes,percentcomplete,priority,duration,durationdisplayunits,outlinelevel from "
         "task_information where projectid=1");
  for (; !r.IsEOF(); r.MoveNext()) {
    row(16);
    // No column names are given, so the values must stay in the table's column order, which
    // differs from the select's: duration f[13] and its units f[14] come before the actual dates.
    // Tasks keep their taskid f[1].
    p.ExecuteSQL("insert into task  values(" + proj + "," + f[1] + "," + Q(f[2]) + "," + D(f[3]) + "," +
                 D(f[4]) + "," + f[5] + "," + f[13] + "," + Q(f[14]) + "," + D(f[6]) + "," + D(f[7]) +
                 "," + f[8] + "," + D(f[9]) + "," + Q(f[10]) + "," + f[11] + "," + Q(f[12]) +
                 ",0,'',NULL," + f[15] + ")");
  }
  r.Close();

  static const char* const kTypes[] = {"FF", "FS", "SF", "SS"};
  r.Open(CRecordset::dynaset,
         "select dependencyuniqueid,predecessortaskuniqueid,successortaskuniqueid,linklag,linktype from "
         "task_dependencies where projectid=1");
  for (; !r.IsEOF(); r.MoveNext()) {
    row(5);
    std::string pred, succ;
    bool a = Lookup(lookup, "select taskid from task_information where projectid=1and taskuniqueid = " + f[1], pred);
    bool b = Lookup(lookup, "select taskid from task_information where projectid=1and taskuniqueid = " + f[2], succ);
    // A link is dropped unless both its tasks were found. Both lookups have run by then, so every
    // link costs two queries.
    if (!a || !b) continue;
    // The mask keeps the index within the four names: link type 1 gives FS, and 5 & 3 is 1 as
    // well. The successor is written before the predecessor.
    p.ExecuteSQL("insert into task_link values(" + proj + "," + succ + "," + pred + ",'" +
                 kTypes[std::atoi(f[4].c_str()) & 3] + "'," + f[3] + ",0)");
  }
  r.Close();

  r.Open(CRecordset::dynaset,
         "select taskuniqueid,resourceuniqueid,startdate,finishdate,actualstart,actualfinish,confirmed,"
         "flag1 from assignment_information where projectid=1");
  for (; !r.IsEOF(); r.MoveNext()) {
    row(8);
    std::string resourceId, task;
    bool found = Lookup(lookup, "select resourceid from resource_information where projectid=1and resourceuniqueid = " + f[1], resourceId);
    // Unlike a link, an assignment survives an unknown task: it keeps the unique id in place of
    // the taskid. An unknown resource does drop the row, but only after this lookup has been sent.
    if (!Lookup(lookup, "select taskid from task_information where projectid=1and taskuniqueid = " + f[0], task)) {
      task = f[0];
    }
    if (!found) continue;
    auto it = resources.find(resourceId);
    // With unique id 12, resourceid 3 and a map entry from 3 to 8, the row gets resource 8.
    // Without an entry it gets 12.
    p.ExecuteSQL("insert into assignment values(" + proj + "," + task + "," +
                 (it != resources.end() ? it->second : f[1]) + ",0," + D(f[2]) + "," + D(f[3]) + "," +
                 D(f[4]) + "," + D(f[5]) + "," + f[6] + ",0," + f[7] + ",NULL,0)");
  }
  r.Close();
  // An exception thrown earlier skips this line, so the rows written until then are not committed.
  p.CommitTrans();
  p.Close();
  x.Close();
}
