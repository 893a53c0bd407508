// Record set over the product table calendar_holidays: the holidays and exceptions of a calendar
// (filter cal_id); notes is an integer here.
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

class CCalHolidays : public CRecordset {
 public:
  // Binds every column of [dbo].[calendar_holidays]; unbound from any connection until m_pDatabase
  // is set.
  explicit CCalHolidays(CDatabase* db = nullptr);

  long m_cal_id = 0;
  long m_day = 0;
  CTime m_date;
  CTime m_from_date;
  CTime m_to_date;
  BOOL m_working = FALSE;
  long m_notes = 0;
};

}  // namespace zemra::exporting
