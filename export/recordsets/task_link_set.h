// Record set over the product table task_link: the task links of a project: task_id is the
// successor, pred_id its predecessor.
// Members follow the table's column order, which is also the binding order of the SELECT.
#pragma once

#include <string>

#include "platform/com/types.h"
#include "platform/odbc/date_time.h"
#include "platform/odbc/recordset.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

class CTaskLinkSet : public CRecordset {
 public:
  // Binds every column of [dbo].[task_link]; unbound from any connection until m_pDatabase is set.
  explicit CTaskLinkSet(CDatabase* db = nullptr);

  long m_proj_id = 0;
  long m_task_id = 0;
  long m_pred_id = 0;
  std::string m_pred_type;
  long m_time_lag = 0;
  long m_succ_id = 0;
};

}  // namespace zemra::exporting
