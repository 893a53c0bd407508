// CCalHolidays: the binding of [dbo].[calendar_holidays].
#include "export/recordsets/cal_holidays.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Pairs the holiday columns with their members; a single day (date) and a range (from_date,
// to_date) are separate columns, so each has its own CTime.
CCalHolidays::CCalHolidays(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[calendar_holidays]");
  BindLong("cal_id", &m_cal_id);
  BindLong("day", &m_day);
  BindDateTime("date", &m_date);
  BindDateTime("from_date", &m_from_date);
  BindDateTime("to_date", &m_to_date);
  BindBool("working", &m_working);
  BindLong("notes", &m_notes);
}

}  // namespace zemra::exporting
