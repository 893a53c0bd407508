// CAssignmentSet: the binding of [dbo].[assignment].
#include "export/recordsets/assignment_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Names the table and pairs each column with the member that receives its value. The bind call has
// to fit the member's type: BindLong for long, BindDateTime for CTime, BindBool for BOOL. A new
// column needs its line at its table position.
CAssignmentSet::CAssignmentSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[assignment]");
  BindLong("proj_id", &m_proj_id);
  BindLong("task_id", &m_task_id);
  BindLong("res_id", &m_res_id);
  BindLong("percent_assigned", &m_percent_assigned);
  BindDateTime("start_date", &m_start_date);
  BindDateTime("finish_date", &m_finish_date);
  BindDateTime("actual_start", &m_actual_start);
  BindDateTime("actual_finish", &m_actual_finish);
  BindBool("confirmed_flag", &m_confirmed_flag);
  BindBool("mail_flag", &m_mail_flag);
  BindBool("assign_flag", &m_assign_flag);
  BindDateTime("assignment_date", &m_assignment_date);
  BindLong("assignedres_id", &m_assignedres_id);
}

}  // namespace zemra::exporting
