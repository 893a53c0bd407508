// The export of one product project into an exchange database: two connections, one transaction on
// the exchange side, the run state the steps share and the steps themselves. The Export component
// owns one Exporter and only converts texts around ExportData.
#pragma once

#include <functional>
#include <string>

#include "export/id_map.h"
#include "export/recordsets/assignment_set.h"
#include "export/recordsets/cal_holidays.h"
#include "export/recordsets/cal_work_set.h"
#include "export/recordsets/calendar_set.h"
#include "export/recordsets/progress_set.h"
#include "export/recordsets/project_set.h"
#include "export/recordsets/resource_set.h"
#include "export/recordsets/task_info_set.h"
#include "export/recordsets/task_link_set.h"
#include "platform/odbc/database.h"

namespace zemra::exporting {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::DataSourceLogin;

class Exporter {
 public:
  Exporter() = default;
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  // Copies product project projectId into the exchange database and returns the export result code
  // (export_result.h). Never throws; when it returns both connections are closed, every set is
  // closed and unbound and both id maps are empty, so the object can serve the next call.
  int ExportData(const std::string& sourceDsn, const std::string& sourceUid,
                 const std::string& sourcePwd, const std::string& destDsn,
                 const std::string& destUid, const std::string& destPwd, long projectId);

  // source sees every query text of later calls on the product connection, destination every
  // statement and query on the exchange connection, as the export wrote them (before dialect
  // adaptation); either may be empty. For tests and diagnosis.
  void ObserveStatements(std::function<void(const std::string&)> source,
                         std::function<void(const std::string&)> destination);
  // True when both connections are closed and both id maps are empty, as every ExportData leaves
  // the object.
  bool HoldsNothing() const;
  // True when the last ExportData found its project in the product database (a result 0 without it
  // wrote nothing).
  bool FoundProject() const { return m_foundProject; }

 private:
  // ExportData after the id maps are emptied: opens both connections, runs the steps in one
  // transaction on the exchange side and returns the result code. Never throws; both connections
  // (and every set on them) are closed when it returns.
  int Run(const DataSourceLogin& source, const DataSourceLogin& destination);
  // Binds (db) or unbinds (nullptr) all nine sets.
  void BindSets(CDatabase* db);

  // The steps. Each reads the run state, returns 0 or its own code (or one passed up from a step it
  // runs), and has closed its record set when it returns; only a failing MoveNext throws out.
  int ExportProject();
  int ExportResources();
  int ExportTasks();
  int ExportAssignments();
  int ExportPercentComplete();
  int ExportTaskLinks();
  int ExportCalendars();
  int ExportCalendarExceptions();
  int ExportWorkingTimes();

  // Returns the leading integer of column 0 of query's first row on m_dbDestination, plus 1 (an empty
  // table or NULL gives 1). Throws CDBException, also (22003) when the sum leaves the 32-bit range.
  long NextUniqueID(const std::string& query);

  // Run state.
  CDatabase m_dbSource;
  CDatabase m_dbDestination;
  CProjectSet m_projectSet;
  CTaskInfoSet m_taskInfoSet;
  CResourceSet m_resourceSet;
  CAssignmentSet m_assignmentSet;
  CTaskLinkSet m_taskLinkSet;
  CCalendarSet m_calendarSet;
  CCalHolidays m_calHolidays;
  CCalWorkSet m_calWorkSet;
  CProgressSet m_progressSet;

  long m_lProjectID = 0;
  bool m_foundProject = false;
  long m_lNewProjectID = 0;
  long m_lTaskUniqueID = 0;
  long m_lResourceUniqueID = 0;
  long m_lCalendarUniqueID = 0;
  CIdMap m_taskIdMap;
  CIdMap m_resourceIdMap;

  CRecordset m_maxQuery;  // the plain reader of NextUniqueID, on m_dbDestination
};

}  // namespace zemra::exporting
