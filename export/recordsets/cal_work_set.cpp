// CCalWorkSet: the binding of [dbo].[calendar_work].
#include "export/recordsets/cal_work_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Pairs the working-day columns with their members, the three periods as start and finish in turn.
// Period bounds are bound as full date-times, so each CTime carries a date beside its time.
CCalWorkSet::CCalWorkSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[calendar_work]");
  BindLong("cal_id", &m_cal_id);
  BindLong("day", &m_day);
  BindBool("working", &m_working);
  BindDateTime("first_start", &m_first_start);
  BindDateTime("first_finish", &m_first_finish);
  BindDateTime("second_start", &m_second_start);
  BindDateTime("second_finish", &m_second_finish);
  BindDateTime("third_start", &m_third_start);
  BindDateTime("third_finish", &m_third_finish);
}

}  // namespace zemra::exporting
