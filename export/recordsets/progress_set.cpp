// CProgressSet: the binding of [dbo].[progress].
#include "export/recordsets/progress_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Pairs the seven columns of the progress table with members; the first three ids say whose entry
// a row is, and date goes into a CTime, not a text.
CProgressSet::CProgressSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[progress]");
  BindLong("proj_id", &m_proj_id);
  BindLong("task_id", &m_task_id);
  BindLong("res_id", &m_res_id);
  BindDateTime("date", &m_date);
  BindLong("percent_complete", &m_percent_complete);
  BindLong("no_hours_worked", &m_no_hours_worked);
  BindText("remarks", &m_remarks);
}

}  // namespace zemra::exporting
