// The dependency step: one Task_Dependencies row per product link, both ends translated through the
// task id map that the task step has filled.
#include "export/codes.h"
#include "export/export_result.h"
#include "export/exporter.h"
#include "export/literals.h"
#include "export/step_support.h"

namespace zemra::exporting {

using zemra::odbc::CDBException;

int Exporter::ExportTaskLinks() {
  m_taskLinkSet.m_strFilter = IdFilter("proj_id", m_projectSet.m_proj_id);
  try {
    m_taskLinkSet.Open();
  } catch (const CDBException&) {
    m_taskLinkSet.Close();
    return kExportLinkOpenFailed;
  }
  SetCloser closer(m_taskLinkSet);
  while (!m_taskLinkSet.IsEOF()) {
    const CTaskLinkSet& l = m_taskLinkSet;
    // A link to a task outside the project (or one that no longer exists) cannot be expressed in
    // the exchange database: it is left out, no id taken and nothing written.
    long predecessor, successor;
    if (!m_taskIdMap.Lookup(l.m_pred_id, &predecessor) ||
        !m_taskIdMap.Lookup(l.m_task_id, &successor)) {
      m_taskLinkSet.MoveNext();
      continue;
    }
    long dependencyUniqueId;
    try {
      dependencyUniqueId = NextUniqueID("SELECT max(DependencyUniqueID) FROM Task_Dependencies");
    } catch (const CDBException&) {
      return kExportLinkIdFailed;
    }
    int linkType = LinkTypeCode(l.m_pred_type);
    try {
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT Task_Dependencies(ProjectID,PredecessorTaskUniqueID,DependencyUniqueID,LinkLag,"
          "SuccessorTaskUniqueID,LinkType) VALUES(",
          {IntegerValue(m_lNewProjectID), IntegerValue(predecessor),
           IntegerValue(dependencyUniqueId), IntegerValue(l.m_time_lag), IntegerValue(successor),
           IntegerValue(linkType)}));
    } catch (const CDBException&) {
      return kExportLinkInsertFailed;
    }
    m_taskLinkSet.MoveNext();
  }
  return kExportOk;
}

}  // namespace zemra::exporting
