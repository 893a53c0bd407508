// Record set over the product table progress: the progress entries of one task (filter proj_id and
// task_id).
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

class CProgressSet : public CRecordset {
 public:
  // Binds every column of [dbo].[progress]; unbound from any connection until m_pDatabase is set.
  explicit CProgressSet(CDatabase* db = nullptr);

  long m_proj_id = 0;
  long m_task_id = 0;
  long m_res_id = 0;
  CTime m_date;
  long m_percent_complete = 0;
  long m_no_hours_worked = 0;
  std::string m_remarks;
};

}  // namespace zemra::exporting
