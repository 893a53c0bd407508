// Record set over the product table calendar: the calendar a project names (filter cal_id).
// Members follow the table's column order, which is also the binding order of the SELECT.
#pragma once

#include <string>

#include "platform/com/types.h"
#include "platform/odbc/date_time.h"
#include "platform/odbc/recordset.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

class CCalendarSet : public CRecordset {
 public:
  // Binds every column of [dbo].[calendar]; unbound from any connection until m_pDatabase is set.
  explicit CCalendarSet(CDatabase* db = nullptr);

  long m_cal_id = 0;
  std::string m_cal_name;
  long m_shift = 0;
};

}  // namespace zemra::exporting
