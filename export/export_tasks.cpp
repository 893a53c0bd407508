// The task step and its percent-complete step: one task_information row per product task, the
// task id map, and the task's progress entries.
#include "export/codes.h"
#include "export/export_result.h"
#include "export/exporter.h"
#include "export/literals.h"
#include "export/step_support.h"
#include "platform/odbc/sql_text.h"

namespace zemra::exporting {

using zemra::odbc::CDBException;
using zemra::odbc::QuoteSqlText;

// Copies the tasks of the current product project and, nested inside each task, its assignments
// and progress entries. The steps talk through members: m_taskInfoSet stays on the task's row and
// m_lTaskUniqueID holds its new id while the nested steps run, so both must be set before them and
// the set may move only afterwards. The first failure ends the loop, and its code goes up
// unchanged until the transaction is rolled back.
int Exporter::ExportTasks() {
  m_taskInfoSet.m_strFilter = IdFilter("proj_id", m_projectSet.m_proj_id);
  try {
    m_taskInfoSet.Open();
  } catch (const CDBException&) {
    m_taskInfoSet.Close();
    return kExportTaskOpenFailed;
  }
  // Made only after Open has succeeded, which is why the catch above closes the set itself.
  SetCloser closer(m_taskInfoSet);
  while (!m_taskInfoSet.IsEOF()) {
    try {
      // Asked again for each row: the previous insert has already raised the maximum, so 41 gives
      // 42 and then 43.
      m_lTaskUniqueID = NextUniqueID("SELECT max(TaskUniqueID) FROM task_information");
    } catch (const CDBException&) {
      return kExportTaskIdFailed;
    }
    const CTaskInfoSet& t = m_taskInfoSet;
    int durationDisplayUnits = DurationUnitsCode(t.m_duration_units);
    m_taskIdMap.Add(t.m_task_id, m_lTaskUniqueID);
    double cost = ClampMoney(t.m_cost);
    double actualCost = ClampMoney(t.m_actual_cost);
    // A value above 100 becomes 0, not 100: 150 is written as 0.
    long percentComplete = ClampPercent(t.m_percent_complete);
    try {
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT task_information(ProjectID,TaskID,TaskUniqueID,Name,StartDate,BaselineStart,"
          "FinishDate,BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,Duration,"
          "OutlineLevel,PercentComplete,DurationDisplayUnits) VALUES(",
          {IntegerValue(m_lNewProjectID), IntegerValue(t.m_task_id), IntegerValue(m_lTaskUniqueID),
           QuoteSqlText(t.m_task_name), DateValue(t.m_start_date), DateValue(t.m_start_date),
           DateValue(t.m_finish_date), DateValue(t.m_finish_date), DateValue(t.m_actual_start),
           DateValue(t.m_actual_finish), DateValue(t.m_created_on), DoubleValue(cost),
           DoubleValue(actualCost), IntegerValue(t.m_duration), IntegerValue(t.m_task_level),
           "CONVERT(smallint," + IntegerValue(percentComplete) + ")",
           IntegerValue(durationDisplayUnits)}));
    } catch (const CDBException&) {
      return kExportTaskInsertFailed;
    }
    int rc = ExportAssignments();
    if (rc == kExportOk) rc = ExportPercentComplete();
    if (rc != kExportOk) return rc;
    // Outside any try on purpose of the step contract: a database error here leaves the step and
    // ends as kExportDestinationFailed in Run.
    m_taskInfoSet.MoveNext();
  }
  return kExportOk;
}

int Exporter::ExportPercentComplete() {
  // Rebuilt on each call, since m_task_id changes with the caller's loop; the set is opened and
  // closed once per task.
  m_progressSet.m_strFilter = IdFilter("proj_id", m_projectSet.m_proj_id) + " AND " +
                              IdFilter("task_id", m_taskInfoSet.m_task_id);
  try {
    m_progressSet.Open();
  } catch (const CDBException&) {
    m_progressSet.Close();
    return kExportProgressOpenFailed;
  }
  SetCloser closer(m_progressSet);
  while (!m_progressSet.IsEOF()) {
    long uniqueId;
    try {
      uniqueId = NextUniqueID("select max(UniqueID) from Task_percent_complete");
    } catch (const CDBException&) {
      return kExportProgressIdFailed;
    }
    try {
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT Task_percent_complete(ProjectID,UniqueID,TaskUniqueID,PercentCompleted) VALUES(",
          {IntegerValue(m_lNewProjectID), IntegerValue(uniqueId), IntegerValue(m_lTaskUniqueID),
           IntegerValue(m_progressSet.m_percent_complete)}));
    } catch (const CDBException&) {
      return kExportProgressInsertFailed;
    }
    m_progressSet.MoveNext();
  }
  return kExportOk;
}

}  // namespace zemra::exporting
