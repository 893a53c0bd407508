// CProjectSet: the binding of [dbo].[project].
#include "export/recordsets/project_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Pairs the nineteen columns of the project table with members, in SELECT order. The kind of each
// Bind call has to fit its member: dates go into CTime, amounts into double, flags into BOOL.
CProjectSet::CProjectSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[project]");
  BindLong("proj_id", &m_proj_id);
  BindText("proj_name", &m_proj_name);
  BindDateTime("start_date", &m_start_date);
  BindDateTime("finish_date", &m_finish_date);
  BindText("subject", &m_subject);
  BindLong("version", &m_version);
  // The amount and its unit are separate columns, so cost means little without cost_units;
  // duration and duration_units below pair up the same way.
  BindDouble("cost", &m_cost);
  BindText("cost_units", &m_cost_units);
  BindLong("duration", &m_duration);
  BindText("duration_units", &m_duration_units);
  BindDateTime("actual_start", &m_actual_start);
  BindDateTime("actual_finish", &m_actual_finish);
  BindDouble("actual_cost", &m_actual_cost);
  BindLong("percent_complete", &m_percent_complete);
  BindDateTime("created_on", &m_created_on);
  BindLong("created_by", &m_created_by);
  BindBool("status", &m_status);
  BindBool("template", &m_template);
  BindLong("cal_id", &m_cal_id);
}

}  // namespace zemra::exporting
