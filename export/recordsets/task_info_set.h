// Record set over the product table task: the tasks of a project (filter proj_id).
// Members follow the table's column order, which is also the binding order of the SELECT.
#pragma once

#include <string>

#include "platform/com/types.h"
#include "platform/odbc/date_time.h"
#include "platform/odbc/recordset.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::CTime;

class CTaskInfoSet : public CRecordset {
 public:
  // Binds every column of [dbo].[task]; unbound from any connection until m_pDatabase is set.
  explicit CTaskInfoSet(CDatabase* db = nullptr);

  long m_proj_id = 0;
  long m_task_id = 0;
  std::string m_task_name;
  CTime m_start_date;
  CTime m_finish_date;
  double m_cost = 0;
  long m_duration = 0;
  std::string m_duration_units;
  CTime m_actual_start;
  CTime m_actual_finish;
  double m_actual_cost = 0;
  CTime m_created_on;
  std::string m_notes;
  long m_percent_complete = 0;
  std::string m_priority;
  long m_parent_id = 0;
  std::string m_constraint_type;
  CTime m_constraint_date;
  long m_task_level = 0;
};

}  // namespace zemra::exporting
