// ImportToORLO: the two connections, the one transaction on the product connection, the order of
// the steps and their result codes, and the helpers the steps share.
#include "import/importer.h"

#include <utility>

#include "import/import_result.h"
#include "import/step_codes.h"
#include "import/step_guard.h"
#include "platform/odbc/connection_closer.h"
#include "platform/odbc/next_number.h"
#include "platform/odbc/transaction_guard.h"

namespace zemra::importing {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::ConnectionCloser;
using zemra::odbc::DataSourceLogin;
using zemra::odbc::NextNumberAfterMaximum;
using zemra::odbc::TransactionGuard;

namespace {

// The writer lock of the product tables' numbers, the same in every import (see writer_lock.h).
constexpr long long kProductNumbersLock = 0x7a656d7261'0002;

}  // namespace

Importer::Importer() = default;

Importer::~Importer() = default;

int Importer::ImportToORLO(const std::string& msDsn, const std::string& msUid,
                           const std::string& msPwd, const std::string& wqDsn,
                           const std::string& wqUid, const std::string& wqPwd, long msProjId) {
  m_projectNumber = -1;
  m_foundProject = false;
  int retVal = kImportOtherFailure;
  try {
    SourceProjectText = std::to_string(msProjId);
    retVal = Run({msDsn, msUid, msPwd}, {wqDsn, wqUid, wqPwd});
  } catch (...) {
    // Not a database error (memory, the random source): Run's guards have rolled back and closed
    // everything on the way out, nothing is committed or left open.
  }
  ExchangeReader.m_pDatabase = nullptr;
  MaxReader.m_pDatabase = nullptr;
  ResourceMap.Clear();
  return retVal;
}

void Importer::ObserveStatements(std::function<void(const std::string&)> f) {
  m_dbExchange.SetStatementObserver(f);
  m_dbProduct.SetStatementObserver(std::move(f));
}

void Importer::ObserveStatements(std::function<void(const std::string&)> exchange,
                                 std::function<void(const std::string&)> product) {
  m_dbExchange.SetStatementObserver(std::move(exchange));
  m_dbProduct.SetStatementObserver(std::move(product));
}


int Importer::Run(const DataSourceLogin& exchange, const DataSourceLogin& product) {
  NewProjectText.clear();
  NewCalendarText.clear();
  m_resourceNumberText.clear();
  m_writtenCalendarId.clear();
  ResourceMap.Clear();

  // Declared in this order, the product connection closes first, then the exchange one; each
  // Close ends the readers on it and any transaction without committing it.
  ConnectionCloser exchangeCloser(m_dbExchange);
  ConnectionCloser productCloser(m_dbProduct);
  try {
    m_dbExchange.OpenDataSource(exchange, CDatabase::noOdbcDialog);
  } catch (const CDBException&) {
    return kImportExchangeOpenFailed;
  }
  try {
    m_dbProduct.OpenDataSource(product, CDatabase::noOdbcDialog);
  } catch (const CDBException&) {
    return kImportProductOpenFailed;
  }
  ExchangeReader.m_pDatabase = &m_dbExchange;
  MaxReader.m_pDatabase = &m_dbProduct;

  try {
    // The exchange database is read inside one transaction of its own: the import copies one
    // consistent state of it, and SQLite takes its lock once instead of once per query.
    TransactionGuard snapshot(m_dbExchange, TransactionGuard::kSnapshot);
    TransactionGuard transaction(m_dbProduct);
    // Before the first maximum is read (and the first name check): imports into the same product
    // database take their numbers and names one after another.
    m_dbProduct.LockWriters(kProductNumbersLock);
    int retVal = RunSteps();
    // Every read is done. The snapshot ends before the product side commits, so that a product
    // database in the same SQLite file is not held up by the exchange connection's lock.
    snapshot.Commit();
    if (retVal != kImportOk) {
      transaction.Rollback();
    } else {
      ResourceMap.Clear();
      transaction.Commit();
    }
    return retVal;
  } catch (const CDBException&) {
    return kImportExceptionsOrTransactionFailed;  // the guards have rolled back
  }
}

int Importer::RunSteps() {
  int rc = ImportCalendars();
  if (rc != kStepOk)
    return (rc == kCalendarWithoutName || rc == kCalendarNameTaken) ? rc : kImportCalendarFailed;
  if (ImportProjectHeader() != kStepOk) return kImportProjectFailed;
  if (ImportWorkTimes() != kStepOk) return kImportWorkTimesFailed;
  if (ImportCalendarExceptions() != kStepOk) return kImportExceptionsOrTransactionFailed;
  rc = ImportResources();
  if (rc != kStepOk)
    return (rc == kResourceWithoutName || rc == kResourceNameTaken) ? rc : kImportResourcesFailed;
  if (ImportTasks() != kStepOk) return kImportTasksFailed;
  if (ImportTaskLinks() != kStepOk) return kImportTaskLinksFailed;
  if (ImportAssignments() != kStepOk) return kImportAssignmentsFailed;
  return kImportOk;
}

int Importer::NextNumber(const char* maxQuery, int openCode, int readCode, std::string& out) {
  try {
    MaxReader.Open(CRecordset::dynaset, maxQuery);
  } catch (const CDBException&) {
    MaxReader.Close();
    return openCode;
  }
  try {
    out = std::to_string(NextNumberAfterMaximum(MaxReader));
  } catch (const CDBException&) {
    MaxReader.Close();
    return readCode;
  }
  MaxReader.Close();
  return kStepOk;
}

bool Importer::Lookup(CRecordset& reader, const std::string& query, std::string& answer) {
  answer.clear();
  reader.Open(CRecordset::dynaset, query.c_str());
  bool found = !reader.IsEOF();
  if (found) reader.GetFieldValue(0, answer);
  reader.Close();
  return found;
}

bool Importer::ProductHasRow(const std::string& query) {
  CRecordset check(&m_dbProduct);
  check.Open(CRecordset::dynaset, query.c_str());
  bool found = !check.IsEOF();
  check.Close();
  return found;
}

void Importer::CloseReaders() {
  ExchangeReader.Close();
  MaxReader.Close();
}

}  // namespace zemra::importing
