// CResourceSet: the binding of [dbo].[resource].
#include "export/recordsets/resource_set.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

// Pairs the sixteen columns of the resource table with members, in SELECT order; type,
// designation, department and level arrive as bare ids, not as names.
CResourceSet::CResourceSet(CDatabase* db) : CRecordset(db) {
  SetTable("[dbo].[resource]");
  BindLong("res_id", &m_res_id);
  BindText("res_name", &m_res_name);
  BindText("password", &m_password);
  BindLong("res_type_id", &m_res_type_id);
  BindLong("desig_id", &m_desig_id);
  BindLong("dept_id", &m_dept_id);
  BindDouble("rate", &m_rate);
  BindDouble("overtime_rate", &m_overtime_rate);
  // One unit column follows the two rates, and there is no second one for overtime_rate.
  BindText("rate_units", &m_rate_units);
  BindDateTime("available_from", &m_available_from);
  BindDateTime("available_to", &m_available_to);
  BindText("email", &m_email);
  BindText("skills", &m_skills);
  BindBool("create_project", &m_create_project);
  BindBool("createpermit", &m_createpermit);
  BindLong("level_id", &m_level_id);
}

}  // namespace zemra::exporting
