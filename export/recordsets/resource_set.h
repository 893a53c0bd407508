// Record set over the product table resource: every resource of the product database (read without
// a filter).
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

class CResourceSet : public CRecordset {
 public:
  // Binds every column of [dbo].[resource]; unbound from any connection until m_pDatabase is set.
  explicit CResourceSet(CDatabase* db = nullptr);

  long m_res_id = 0;
  std::string m_res_name;
  std::string m_password;
  long m_res_type_id = 0;
  long m_desig_id = 0;
  long m_dept_id = 0;
  double m_rate = 0;
  double m_overtime_rate = 0;
  std::string m_rate_units;
  CTime m_available_from;
  CTime m_available_to;
  std::string m_email;
  std::string m_skills;
  BOOL m_create_project = FALSE;
  BOOL m_createpermit = FALSE;
  long m_level_id = 0;
};

}  // namespace zemra::exporting
