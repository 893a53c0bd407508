// CCalendarSet: the binding of [dbo].[calendar].
#include "export/recordsets/calendar_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Names the table and pairs its three columns with members; the order of the Bind calls is the
// column order of the SELECT.
CCalendarSet::CCalendarSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[calendar]");
  BindLong("cal_id", &m_cal_id);
  BindText("cal_name", &m_cal_name);
  BindLong("shift", &m_shift);
}

}  // namespace zemra::exporting
