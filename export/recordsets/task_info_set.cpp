// CTaskInfoSet: the binding of [dbo].[task].
#include "export/recordsets/task_info_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Pairs the nineteen columns of the task table with members, in SELECT order. A row carries its
// project, its own id and a parent_id, so the task tree can be rebuilt from flat rows.
CTaskInfoSet::CTaskInfoSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[task]");
  BindLong("proj_id", &m_proj_id);
  BindLong("task_id", &m_task_id);
  BindText("task_name", &m_task_name);
  BindDateTime("start_date", &m_start_date);
  BindDateTime("finish_date", &m_finish_date);
  // Unlike the project table, no cost_units column is bound here; only duration brings its unit
  // along.
  BindDouble("cost", &m_cost);
  BindLong("duration", &m_duration);
  BindText("duration_units", &m_duration_units);
  BindDateTime("actual_start", &m_actual_start);
  BindDateTime("actual_finish", &m_actual_finish);
  BindDouble("actual_cost", &m_actual_cost);
  BindDateTime("created_on", &m_created_on);
  BindText("notes", &m_notes);
  BindLong("percent_complete", &m_percent_complete);
  BindText("priority", &m_priority);
  BindLong("parent_id", &m_parent_id);
  BindText("constraint_type", &m_constraint_type);
  BindDateTime("constraint_date", &m_constraint_date);
  BindLong("task_level", &m_task_level);
}

}  // namespace zemra::exporting
