// Record set over the product table calendar_work: the working days of a calendar, one row per day
// of the week with up to three periods.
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

class CCalWorkSet : public CRecordset {
 public:
  // Binds every column of [dbo].[calendar_work]; unbound from any connection until m_pDatabase is
  // set.
  explicit CCalWorkSet(CDatabase* db = nullptr);

  long m_cal_id = 0;
  long m_day = 0;
  BOOL m_working = FALSE;
  CTime m_first_start;
  CTime m_first_finish;
  CTime m_second_start;
  CTime m_second_finish;
  CTime m_third_start;
  CTime m_third_finish;
};

}  // namespace zemra::exporting
