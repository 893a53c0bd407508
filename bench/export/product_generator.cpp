// Generates the benchmark's product project with plain INSERT statements.
#include "bench/export/product_generator.h"

#include <string>

#include "platform/odbc/database.h"

namespace zemra::bench {

using zemra::odbc::CDatabase;

// Fractions of a task are cut off: scale 0.015625 gives 312 tasks, not 312.5. Assignments and
// links derive from the cut number, so there are always two assignments and one link per task.
ProductSize ProductSizeFor(double scale) {
  long tasks = static_cast<long>(20000 * scale);
  return {tasks, 2 * tasks, tasks, 200, 20};
}

// At scale 1 this is 1 + 200 + 20000 + 40000 + 5000 + 20000 + 1 + 20 + 7 = 85229. Judge stops the
// benchmark when the stored rows differ, so a change to what GenerateProduct inserts has to be
// matched here.
long ExchangeRows(const ProductSize& s) {
  // header, resources, tasks, assignments, one progress row per fourth task, links, calendar,
  // holidays, seven working days.
  return 1 + s.resources + s.tasks + s.assignments + s.tasks / 4 + s.links + 1 + s.holidays + 7;
}

void GenerateProduct(CDatabase& db, const ProductSize& s) {
  // One transaction spares a commit per statement, as each row below is an INSERT of its own.
  db.BeginTrans();
  db.ExecuteSQL(
      "INSERT INTO project (proj_id,proj_name,start_date,finish_date,subject,version,cost,"
      "cost_units,duration,duration_units,actual_start,actual_finish,actual_cost,percent_complete,"
      "created_on,created_by,status,template,cal_id) VALUES (1,'Bench project','2024-01-01 08:00:00',"
      "'2026-12-31 17:00:00','Generated',1,1000000,'$',700,'d',NULL,NULL,0,0,"
      "'2023-12-01 09:00:00',1,1,0,1)");
  // The doubled quote in the skills text is SQL for one apostrophe, so the data includes a
  // character that needs escaping when it is written out again.
  for (long r = 1; r <= s.resources; ++r)
    db.ExecuteSQL("INSERT INTO resource (res_id,res_name,password,res_type_id,desig_id,dept_id,rate,"
                  "overtime_rate,rate_units,available_from,available_to,email,skills,create_project,"
                  "createpermit,level_id) VALUES (" + std::to_string(r) + ",'Resource " +
                  std::to_string(r) + "',NULL,1,1,1,50.5,75.25,'$','2024-01-01 00:00:00',NULL,NULL,"
                  "'Skills of O''Neill',0,0,1)");
  const char* units[] = {"d", "h", "w", "ed", "days"};
  // The remainders spread the values: task 1 gets unit h and task 5 gets d, percent_complete runs
  // through 0 to 100 and starts again at task 101, and task_level stays within 1 to 3.
  for (long t = 1; t <= s.tasks; ++t)
    db.ExecuteSQL("INSERT INTO task (proj_id,task_id,task_name,start_date,finish_date,cost,duration,"
                  "duration_units,actual_start,actual_finish,actual_cost,created_on,notes,"
                  "percent_complete,priority,parent_id,constraint_type,constraint_date,task_level) "
                  "VALUES (1," + std::to_string(t) + ",'Task " + std::to_string(t) +
                  "','2024-03-04 08:00:00','2024-03-08 17:00:00',2500.5,5,'" + units[t % 5] +
                  "',NULL,NULL,0,'2024-02-01 09:30:00',NULL," + std::to_string(t % 101) +
                  ",'500',0,'ASAP',NULL," + std::to_string(1 + t % 3) + ")");
  // With 20000 tasks and 200 resources, a = 0 and a = 20000 both give task 1 and resource 1, so
  // the same pair can occur twice. No division by zero arises for zero tasks from ProductSizeFor,
  // as the loop then has no turns.
  for (long a = 0; a < s.assignments; ++a) {
    long task = 1 + a % s.tasks;
    long res = 1 + a % s.resources;
    db.ExecuteSQL("INSERT INTO assignment (proj_id,task_id,res_id,percent_assigned,start_date,"
                  "finish_date,actual_start,actual_finish,confirmed_flag,mail_flag,assign_flag,"
                  "assignment_date,assignedres_id) VALUES (1," + std::to_string(task) + "," +
                  std::to_string(res) + ",100,'2024-03-04 08:00:00','2024-03-08 17:00:00',NULL,NULL," +
                  std::to_string(a % 2) + ",0,1,NULL," + std::to_string(res) + ")");
  }
  // Starts at 4, so the number of rows is exactly tasks / 4 rounded down, the term in
  // ExchangeRows: 1250 tasks give 312 rows.
  for (long t = 4; t <= s.tasks; t += 4)
    db.ExecuteSQL("INSERT INTO progress (proj_id,task_id,res_id,date,percent_complete,"
                  "no_hours_worked,remarks) VALUES (1," + std::to_string(t) +
                  ",1,'2024-03-06 17:00:00',50,8,'half')");
  const char* types[] = {"FS", "SS", "FF", "SF"};
  for (long l = 1; l <= s.links; ++l) {
    // Both ends stay within 1 to tasks. Link 1 joins predecessor 8 to successor 2 with type SS.
    long succ = 1 + l % s.tasks, pred = 1 + (l * 7) % s.tasks;
    db.ExecuteSQL("INSERT INTO task_link (proj_id,task_id,pred_id,pred_type,time_lag,succ_id) "
                  "VALUES (1," + std::to_string(succ) + "," + std::to_string(pred) + ",'" +
                  types[l % 4] + "',0,0)");
  }
  db.ExecuteSQL("INSERT INTO calendar (cal_id,cal_name,shift) VALUES (1,'Standard',1)");
  // All seven days are working days with two shifts and an empty third, which accounts for the 7
  // in ExchangeRows.
  for (int day = 1; day <= 7; ++day)
    db.ExecuteSQL("INSERT INTO calendar_work (cal_id,day,working,first_start,first_finish,"
                  "second_start,second_finish,third_start,third_finish) VALUES (1," +
                  std::to_string(day) + ",1,'2000-01-03 08:00:00','2000-01-03 12:00:00',"
                  "'2000-01-03 13:00:00','2000-01-03 17:00:00',NULL,NULL)");
  // The remainder keeps the day at one digit, 1 to 9, to fit behind the fixed 0 of the date. Dates
  // repeat after nine holidays: numbers 9 and 18 both fall on 2024-12-01.
  for (long h = 1; h <= s.holidays; ++h)
    db.ExecuteSQL("INSERT INTO calendar_holidays (cal_id,day,date,from_date,to_date,working,notes) "
                  "VALUES (1,1,NULL,'2024-12-0" + std::to_string(h % 9 + 1) + " 00:00:00','2024-12-0" +
                  std::to_string(h % 9 + 1) + " 23:59:00',0,0)");
  db.CommitTrans();
}

}  // namespace zemra::bench
