// ExportData, the project header step and the unique-id helper.
#include "export/exporter.h"

#include <utility>

#include "export/codes.h"
#include "export/export_result.h"
#include "export/literals.h"
#include "export/step_support.h"
#include "platform/odbc/connection_closer.h"
#include "platform/odbc/next_number.h"
#include "platform/odbc/sql_text.h"
#include "platform/odbc/transaction_guard.h"

namespace zemra::exporting {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::ConnectionCloser;
using zemra::odbc::DataSourceLogin;
using zemra::odbc::NextNumberAfterMaximum;
using zemra::odbc::QuoteSqlText;
using zemra::odbc::TransactionGuard;

namespace {

// The writer lock of the exchange tables' ids, the same in every export (see writer_lock.h).
constexpr long long kExchangeIdsLock = 0x7a656d7261'0001;

}  // namespace

int Exporter::ExportData(const std::string& sourceDsn, const std::string& sourceUid,
                         const std::string& sourcePwd, const std::string& destDsn,
                         const std::string& destUid, const std::string& destPwd, long projectId) {
  m_lProjectID = projectId;
  m_foundProject = false;
  m_taskIdMap.Empty();
  m_resourceIdMap.Empty();
  int result = kExportDestinationFailed;
  try {
    result = Run({sourceDsn, sourceUid, sourcePwd}, {destDsn, destUid, destPwd});
  } catch (...) {
    // Only copying the login texts can fail out here: nothing has been opened.
  }
  // Both connections are closed by now, and every set on them with them.
  BindSets(nullptr);
  m_taskIdMap.Empty();
  m_resourceIdMap.Empty();
  return result;
}

int Exporter::Run(const DataSourceLogin& source, const DataSourceLogin& destination) {
  // Declared in this order, the exchange connection closes first, then the product one.
  ConnectionCloser sourceCloser(m_dbSource);
  ConnectionCloser destinationCloser(m_dbDestination);
  try {
    // A driver that reports no connection without an error is treated like one that refuses: a
    // caller must never read success from a run that did not happen.
    if (!m_dbSource.OpenDataSource(source, CDatabase::noOdbcDialog)) return kExportSourceOpenFailed;
  } catch (const CDBException&) {
    return kExportSourceOpenFailed;
  } catch (...) {
    return kExportDestinationFailed;
  }

  BindSets(&m_dbSource);
  try {
    if (!m_dbDestination.OpenDataSource(destination, CDatabase::noOdbcDialog))
      return kExportDestinationFailed;
    TransactionGuard transaction(m_dbDestination);
    // Before the first maximum is read: exports into the same exchange database take their ids
    // one after another. Waiting in vain is a failure to begin the transaction.
    m_dbDestination.LockWriters(kExchangeIdsLock);
    int rc = ExportProject();
    if (rc != kExportOk)
      transaction.Rollback();
    else
      transaction.Commit();
    return rc;
  } catch (...) {
    // A database error outside the steps (transaction, MoveNext) and anything else, such as memory
    // running out: the guard has rolled back, nothing of the run is committed.
    return kExportDestinationFailed;
  }
}

void Exporter::ObserveStatements(std::function<void(const std::string&)> source,
                                 std::function<void(const std::string&)> destination) {
  m_dbSource.SetStatementObserver(std::move(source));
  m_dbDestination.SetStatementObserver(std::move(destination));
}

bool Exporter::HoldsNothing() const {
  return !m_dbSource.IsOpen() && !m_dbDestination.IsOpen() && m_taskIdMap.GetCount() == 0 &&
         m_resourceIdMap.GetCount() == 0;
}

int Exporter::ExportProject() {
  m_projectSet.m_strFilter = IdFilter("proj_id", m_lProjectID);
  try {
    m_projectSet.Open();
  } catch (const CDBException&) {
    m_projectSet.Close();
    return kExportProjectOpenFailed;
  }
  SetCloser closer(m_projectSet);
  while (!m_projectSet.IsEOF()) {
    m_foundProject = true;
    try {
      m_lNewProjectID = NextUniqueID("SELECT max(projectid) FROM project_information");
    } catch (const CDBException&) {
      return kExportProjectIdFailed;
    }
    try {
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT Project_Information(ProjectID,ProjectName,StartDate,FinishDate,Subject,Version,"
          "DurationEnteredIn) VALUES(",
          {IntegerValue(m_lNewProjectID), QuoteSqlText(m_projectSet.m_proj_name),
           DateValue(m_projectSet.m_start_date), DateValue(m_projectSet.m_finish_date),
           QuoteSqlText(m_projectSet.m_subject), IntegerValue(m_projectSet.m_version),
           IntegerValue(DurationUnitsCode(m_projectSet.m_duration_units))}));
    } catch (const CDBException&) {
      return kExportProjectInsertFailed;
    }
    // Resources before tasks (assignments look up the resource map), tasks before links.
    int rc = ExportResources();
    if (rc == kExportOk) rc = ExportTasks();
    if (rc == kExportOk) rc = ExportTaskLinks();
    if (rc == kExportOk) rc = ExportCalendars();
    if (rc != kExportOk) return rc;
    m_projectSet.MoveNext();
  }
  return kExportOk;
}

long Exporter::NextUniqueID(const std::string& query) {
  // One reader kept for every maximum query of the run: its statement handle is reused.
  m_maxQuery.m_pDatabase = &m_dbDestination;
  SetCloser closer(m_maxQuery);
  m_maxQuery.Open(CRecordset::snapshot, query.c_str());
  return NextNumberAfterMaximum(m_maxQuery);
}

void Exporter::BindSets(CDatabase* db) {
  CRecordset* sets[] = {&m_projectSet,  &m_taskInfoSet, &m_resourceSet,
                        &m_assignmentSet, &m_taskLinkSet, &m_calendarSet,
                        &m_calHolidays, &m_calWorkSet,  &m_progressSet};
  for (CRecordset* s : sets) s->m_pDatabase = db;
}

}  // namespace zemra::exporting
