// Record set over the product table project: the project header rows; the export filters on
// proj_id.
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

class CProjectSet : public CRecordset {
 public:
  // Binds every column of [dbo].[project]; unbound from any connection until m_pDatabase is set.
  explicit CProjectSet(CDatabase* db = nullptr);

  long m_proj_id = 0;
  std::string m_proj_name;
  CTime m_start_date;
  CTime m_finish_date;
  std::string m_subject;
  long m_version = 0;
  double m_cost = 0;
  std::string m_cost_units;
  long m_duration = 0;
  std::string m_duration_units;
  CTime m_actual_start;
  CTime m_actual_finish;
  double m_actual_cost = 0;
  long m_percent_complete = 0;
  CTime m_created_on;
  long m_created_by = 0;
  BOOL m_status = FALSE;
  BOOL m_template = FALSE;
  long m_cal_id = 0;
};

}  // namespace zemra::exporting
