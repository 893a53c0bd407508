// CTaskLinkSet: the binding of [dbo].[task_link].
#include "export/recordsets/task_link_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Pairs the six columns of the link table with members; a row holds pred_id and succ_id beside
// task_id, so the three must not be mixed up.
CTaskLinkSet::CTaskLinkSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[task_link]");
  BindLong("proj_id", &m_proj_id);
  BindLong("task_id", &m_task_id);
  BindLong("pred_id", &m_pred_id);
  BindText("pred_type", &m_pred_type);
  BindLong("time_lag", &m_time_lag);
  BindLong("succ_id", &m_succ_id);
}

}  // namespace zemra::exporting
