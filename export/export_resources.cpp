// The resource step (every product resource, filling the resource id map) and the assignment step
// of one task (resources translated through that map).
#include "export/export_result.h"
#include "export/exporter.h"
#include "export/literals.h"
#include "export/step_support.h"
#include "platform/odbc/sql_text.h"

namespace zemra::exporting {

using zemra::odbc::CDBException;
using zemra::odbc::QuoteSqlText;

// Copies resources and, for one task at a time, the assignments that refer to them.
// ExportResources gives each resource a new id and records the pair in m_resourceIdMap;
// ExportAssignments reads that map, so it has to run later. It also takes the source task from the
// current row of m_taskInfoSet and the new task id from m_lTaskUniqueID, which must describe the
// same task.
int Exporter::ExportResources() {
  // The set carries no project condition, so any filter left on it is dropped before opening.
  m_resourceSet.m_strFilter.clear();
  try {
    m_resourceSet.Open();
  } catch (const CDBException&) {
    m_resourceSet.Close();
    return kExportResourceOpenFailed;
  }
  SetCloser closer(m_resourceSet);
  while (!m_resourceSet.IsEOF()) {
    try {
      m_lResourceUniqueID = NextUniqueID("SELECT max(ResourceUniqueID) FROM Resource_information");
    } catch (const CDBException&) {
      return kExportResourceIdFailed;
    }
    const CResourceSet& r = m_resourceSet;
    double rate = ClampMoney(r.m_rate);
    double overtimeRate = ClampMoney(r.m_overtime_rate);
    // Keyed by the product's id, because assignments name their resource by that id and not by the
    // new one.
    m_resourceIdMap.Add(r.m_res_id, m_lResourceUniqueID);
    // password and email stay in the product database.
    try {
      // ResourceID keeps the product's number while ResourceUniqueID takes the new one. The name
      // and skills are free text placed inside the statement, hence the quoting; skills end up in
      // Notes.
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT resource_information(ProjectID,ResourceID,ResourceUniqueID,Name,AvailableFrom,"
          "Availableto,Notes,StandardRate,OvertimeRate) VALUES(",
          {IntegerValue(m_lNewProjectID), IntegerValue(r.m_res_id),
           IntegerValue(m_lResourceUniqueID), QuoteSqlText(r.m_res_name),
           DateValue(r.m_available_from), DateValue(r.m_available_to), QuoteSqlText(r.m_skills),
           DoubleValue(rate), DoubleValue(overtimeRate)}));
    } catch (const CDBException&) {
      return kExportResourceInsertFailed;
    }
    m_resourceSet.MoveNext();
  }
  return kExportOk;
}

int Exporter::ExportAssignments() {
  // Both conditions must hold, which limits the rows to the current task of the current project.
  m_assignmentSet.m_strFilter = IdFilter("proj_id", m_projectSet.m_proj_id) + " AND " +
                                IdFilter("task_id", m_taskInfoSet.m_task_id);
  try {
    m_assignmentSet.Open();
  } catch (const CDBException&) {
    m_assignmentSet.Close();
    return kExportAssignmentOpenFailed;
  }
  SetCloser closer(m_assignmentSet);
  while (!m_assignmentSet.IsEOF()) {
    const CAssignmentSet& a = m_assignmentSet;
    // A resource the resource table does not hold has no exchange row to point at: the assignment
    // is left out (no id taken, nothing written) rather than pointed at some other resource.
    long resourceUniqueId;
    if (!m_resourceIdMap.Lookup(a.m_res_id, &resourceUniqueId)) {
      // The skip has to advance the set first; otherwise the loop would meet the same row forever.
      m_assignmentSet.MoveNext();
      continue;
    }
    long assignmentUniqueId;
    try {
      assignmentUniqueId =
          NextUniqueID("SELECT max(AssignmentUniqueID) FROM assignment_information");
    } catch (const CDBException&) {
      return kExportAssignmentIdFailed;
    }
    // Reuses the member that held the latest new id during ExportResources; from here it means the
    // resource of this assignment.
    m_lResourceUniqueID = resourceUniqueId;
    try {
      // The planned start and finish are written twice, the second time as the baseline.
      // ActualFinish comes before ActualStart in the column list, and the values follow that
      // order.
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT assignment_information(ProjectID,TaskUniqueID,ResourceUniqueID,"
          "AssignmentUniqueID,StartDate,FinishDate,BaselineStart,BaselineFinish,ActualFinish,"
          "ActualStart,Confirmed) VALUES(",
          {IntegerValue(m_lNewProjectID), IntegerValue(m_lTaskUniqueID),
           IntegerValue(m_lResourceUniqueID), IntegerValue(assignmentUniqueId),
           DateValue(a.m_start_date), DateValue(a.m_finish_date), DateValue(a.m_start_date),
           DateValue(a.m_finish_date), DateValue(a.m_actual_finish), DateValue(a.m_actual_start),
           FlagValue(a.m_confirmed_flag)}));
    } catch (const CDBException&) {
      return kExportAssignmentInsertFailed;
    }
    m_assignmentSet.MoveNext();
  }
  return kExportOk;
}

}  // namespace zemra::exporting
