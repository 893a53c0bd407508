// Record set over the product table assignment: the resource assignments of one task (filter
// proj_id and task_id).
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

class CAssignmentSet : public CRecordset {
 public:
  // Binds every column of [dbo].[assignment]; unbound from any connection until m_pDatabase is set.
  explicit CAssignmentSet(CDatabase* db = nullptr);

  long m_proj_id = 0;
  long m_task_id = 0;
  long m_res_id = 0;
  long m_percent_assigned = 0;
  CTime m_start_date;
  CTime m_finish_date;
  CTime m_actual_start;
  CTime m_actual_finish;
  BOOL m_confirmed_flag = FALSE;
  BOOL m_mail_flag = FALSE;
  BOOL m_assign_flag = FALSE;
  CTime m_assignment_date;
  long m_assignedres_id = 0;
};

}  // namespace zemra::exporting
