// CDatabase over the ODBC API. Connections never prompt; the dialect is read once from SQL_DBMS_NAME;
// one statement handle serves every ExecuteSQL so that a run of inserts costs one round trip each.
#include "platform/odbc/odbc_sql.h"
#include "platform/odbc/database.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/odbc/connection_string.h"
#include "platform/odbc/driver_text.h"
#include "platform/odbc/dsn_profile.h"
#include "platform/odbc/insert_params.h"
#include "platform/odbc/installer_library.h"
#include "platform/odbc/odbc_error.h"
#include "platform/odbc/recordset.h"
#include "platform/odbc/writer_lock.h"

namespace zemra::odbc {

namespace {

SQLHENV Env(void* h) { return static_cast<SQLHENV>(h); }
SQLHDBC Dbc(void* h) { return static_cast<SQLHDBC>(h); }
SQLHSTMT Stmt(void* h) { return static_cast<SQLHSTMT>(h); }
// ODBC takes its input texts as non-const pointers; it does not write to them.
SQLCHAR* Chars(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// The longest user name or password that SQLConnect's 16-bit lengths can carry.
constexpr size_t kMaxLoginValue = 32767;

// The SQLite result code that the SQLite driver reports as the native error of a refused lock.
constexpr long kSqliteBusy = 5;
// The wait of a data source that names no Timeout: the SQLite driver's own default, taken for
// PostgreSQL's lock waits too, so that the one setting means the same on both.
constexpr const char* kDefaultTimeoutMs = "100000";

// The Timeout (milliseconds) that the odbc.ini section of dsn gives: the SQLite driver's busy wait,
// and on PostgreSQL the longest wait for another job's writer lock.
long DataSourceTimeout(const std::string& dsn) {
  std::string value = DataSourceSetting(dsn, "Timeout", kDefaultTimeoutMs);
  char* end = nullptr;
  long ms = std::strtol(value.c_str(), &end, 10);
  return end != value.c_str() && ms > 0 ? ms : 0;
}

}  // namespace

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() { Close(); }

BOOL CDatabase::OpenDataSource(const std::string& dsn, const std::string& uid,
                               const std::string& pwd, DWORD /*options*/) {
  if (m_connected) Close();
  // A name that no data source can carry is refused before any driver sees it; the driver manager
  // would look it up as an ini section, and a driver built without one parses it as attributes.
  if (!IsValidDataSourceName(dsn)) throw CDBException("IM002", 0, "data source name not valid");
  for (const std::string* value : {&uid, &pwd}) {
    if (value->find('\0') != std::string::npos || value->size() > kMaxLoginValue)
      throw CDBException("HY090", 0, "user name or password cannot be passed");
  }
  const std::string driverDsn = ToDriverText(dsn), driverUid = ToDriverText(uid), driverPwd = ToDriverText(pwd);
  OpenOrClose([&] {
    // SQLConnect never shows a dialog: there is nothing to prompt with.
    Connect(
        [&](void* hdbc) {
          return SQLConnect(Dbc(hdbc), Chars(driverDsn), static_cast<SQLSMALLINT>(driverDsn.size()),
                            Chars(driverUid), static_cast<SQLSMALLINT>(driverUid.size()), Chars(driverPwd),
                            static_cast<SQLSMALLINT>(driverPwd.size()));
        },
        "SQLConnect");
    if (m_dialect == Dialect::kSqlite) {
      // The driver restarts its busy wait whenever it retries a BEGIN, COMMIT or statement itself,
      // so a lock held by another connection could keep a call waiting several times the data
      // source's Timeout. Its own waiting is turned off and this connection keeps the one clock.
      RunDirect("PRAGMA busy_timeout = 0");
      m_busyTimeoutMs = DataSourceTimeout(dsn);
    } else if (m_dialect == Dialect::kPostgres) {
      m_lockTimeoutMs = DataSourceTimeout(dsn);
    }
  });
  return TRUE;
}

BOOL CDatabase::OpenEx(const ConnectText& text, DWORD /*options*/) {
  if (m_connected) Close();
  const std::string& connect = text.Text();
  // The no-dialog option is the only behaviour offered: there is no window to prompt in.
  OpenOrClose([&] {
    Connect(
        [&](void* hdbc) {
          return SQLDriverConnect(Dbc(hdbc), nullptr, Chars(connect),
                                  static_cast<SQLSMALLINT>(connect.size()), nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
        },
        "SQLDriverConnect");
  });
  return TRUE;
}

void CDatabase::OpenOrClose(const std::function<void()>& open) {
  try {
    open();
  } catch (...) {
    Close();
    throw;
  }
}

void CDatabase::Connect(const std::function<short(void* hdbc)>& connect, const char* what) {
  HoldInstallerLibrary();
  if (!OdbcOk(m_env.Allocate(nullptr)))
    throw CDBException("HY001", 0, "cannot allocate an ODBC environment");
  SQLSetEnvAttr(Env(m_env.Get()), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  CheckOdbc(m_dbc.Allocate(m_env.Get()), SQL_HANDLE_ENV, m_env.Get(), "SQLAllocHandle");
  SQLHDBC dbc = Dbc(m_dbc.Get());
  CheckOdbc(connect(dbc), SQL_HANDLE_DBC, dbc, what);
  m_connected = true;

  SQLCHAR name[128] = {0};
  SQLSMALLINT len = 0;
  CheckOdbc(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &len), SQL_HANDLE_DBC, dbc,
            "SQLGetInfo");
  m_dialect = DialectFromDbmsName(reinterpret_cast<char*>(name));
  if (m_dialect == Dialect::kPostgres) {
    // The export writes dates month first ("03/07/1999 8:5:0"); ISO output keeps reads parseable.
    RunDirect("SET DateStyle TO 'ISO, MDY'");
  }
}

bool CDatabase::IsOpen() const { return m_connected; }

void CDatabase::Close() noexcept {
  // Each record set detaches itself while its statement is freed; taking them one at a time from
  // the front needs no copy of the set (so nothing here can run out of memory).
  while (!m_recordsets.empty()) {
    CRecordset* rs = *m_recordsets.begin();
    m_recordsets.erase(m_recordsets.begin());
    rs->Close();
    rs->FreeStatement();
  }
  m_statements.Clear();
  // A transaction kept in SQL ends here; disconnecting would end it too, this says so.
  if (m_connected && m_inTransaction && m_dialect == Dialect::kSqlite) RollbackQuietly();
  m_stmt.Reset();
  if (m_dbc && m_connected) {
    if (m_inTransaction && m_dialect != Dialect::kSqlite)
      SQLEndTran(SQL_HANDLE_DBC, Dbc(m_dbc.Get()), SQL_ROLLBACK);
    SQLDisconnect(Dbc(m_dbc.Get()));
  }
  m_dbc.Reset();
  m_env.Reset();
  m_connected = false;
  m_inTransaction = false;
  m_busyTimeoutMs = 0;
  m_lockTimeoutMs = 0;
  m_dialect = Dialect::kSqlServer;
}

BOOL CDatabase::BeginTrans() {
  if (!m_connected) throw CDBException("08003", 0, "BeginTrans: connection not open");
  if (m_inTransaction) throw CDBException("25000", 0, "BeginTrans: a transaction is already open");
  if (m_dialect == Dialect::kSqlite) {
    // The driver would begin a deferred transaction at the first statement: a run that reads a
    // maximum and then inserts would hold a read lock while it waits for another writer, who
    // waits for that read lock in turn, and neither wait could end before its time-out. Taking the
    // write lock at the start makes the one wait here; the transaction is then kept in SQL.
    RunDirect("BEGIN IMMEDIATE");
    m_inTransaction = true;
    return TRUE;
  }
  CheckOdbc(SQLSetConnectAttr(Dbc(m_dbc.Get()), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
            SQL_HANDLE_DBC, m_dbc.Get(), "BeginTrans");
  m_inTransaction = true;
  return TRUE;
}

BOOL CDatabase::BeginSnapshot() {
  if (!m_connected) throw CDBException("08003", 0, "BeginSnapshot: connection not open");
  // PostgreSQL's default level gives every statement a snapshot of its own; another driver that
  // offers no levels keeps its own, as a plain transaction would. SQLite's transactions are
  // serializable already (its driver refuses other levels).
  if (m_dialect == Dialect::kSqlite) {
    // A read transaction: a deferred BEGIN takes the shared lock at the first read and never the
    // write lock, so a writer on the same file (the product side of an import) is not held up.
    if (m_inTransaction) throw CDBException("25000", 0, "BeginSnapshot: a transaction is already open");
    RunDirect("BEGIN");
    m_inTransaction = true;
    return TRUE;
  }
  {
    SQLRETURN rc = SQLSetConnectAttr(Dbc(m_dbc.Get()), SQL_ATTR_TXN_ISOLATION,
                                     reinterpret_cast<SQLPOINTER>(SQL_TXN_REPEATABLE_READ),
                                     SQL_IS_UINTEGER);
    if (m_dialect == Dialect::kPostgres) CheckOdbc(rc, SQL_HANDLE_DBC, m_dbc.Get(), "BeginSnapshot");
  }
  return BeginTrans();
}

namespace {

// True for a statement that may change a table's shape, after which prepared queries could be stale.
bool ChangesSchema(const std::string& sql) {
  size_t i = sql.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return false;
  for (const char* word : {"CREATE", "DROP", "ALTER"}) {
    size_t n = 0;
    while (word[n] && i + n < sql.size() &&
           std::toupper(static_cast<unsigned char>(sql[i + n])) == word[n])
      ++n;
    if (!word[n]) return true;
  }
  return false;
}

// Ends the transaction and goes back to autocommit, even when ending it failed, so that the
// connection is in a known state for whatever follows.
void EndTransaction(void* hdbc, SQLSMALLINT completion, bool* inTransaction, const char* what) {
  if (!*inTransaction) throw CDBException("25000", 0, std::string(what) + ": no transaction open");
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, Dbc(hdbc), completion);
  CDBException failure;
  bool failed = !OdbcOk(rc);
  if (failed) failure = MakeDbException(SQL_HANDLE_DBC, hdbc, what);
  if (failed && completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, Dbc(hdbc), SQL_ROLLBACK);
  SQLSetConnectAttr(Dbc(hdbc), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                    SQL_IS_UINTEGER);
  *inTransaction = false;
  if (failed) throw failure;
}

}  // namespace

void CDatabase::EndSqliteTransaction(bool commit) {
  if (!m_inTransaction)
    throw CDBException("25000", 0, commit ? "CommitTrans: no transaction open"
                                          : "Rollback: no transaction open");
  try {
    // A commit waits for the readers of other connections, up to the busy time-out.
    RunDirect(commit ? "COMMIT" : "ROLLBACK");
  } catch (const CDBException&) {
    if (commit) RollbackQuietly();
    m_inTransaction = false;
    throw;
  }
  m_inTransaction = false;
}

void CDatabase::RollbackQuietly() noexcept {
  try {
    std::string text = "ROLLBACK";
    RunDirectOnce(text);
  } catch (...) {
  }
}

void CDatabase::CommitTrans() {
  if (!m_connected) throw CDBException("08003", 0, "CommitTrans: connection not open");
  if (m_dialect == Dialect::kSqlite) return EndSqliteTransaction(true);
  EndTransaction(m_dbc.Get(), SQL_COMMIT, &m_inTransaction, "CommitTrans");
}

void CDatabase::Rollback() {
  if (!m_connected) throw CDBException("08003", 0, "Rollback: connection not open");
  if (m_dialect == Dialect::kSqlite) return EndSqliteTransaction(false);
  EndTransaction(m_dbc.Get(), SQL_ROLLBACK, &m_inTransaction, "Rollback");
}

void CDatabase::ExecuteSQL(const std::string& sql) {
  if (!m_connected) throw CDBException("08003", 0, "ExecuteSQL: connection not open");
  NotifyStatement(sql);
  if (ChangesSchema(sql)) {
    m_statements.Clear();
  } else if (UsesStatementCache() && ExecutePrepared(sql)) {
    return;
  }
  RunDirect(Adapt(sql));
}

void CDatabase::LockWriters(long long key) {
  if (!m_connected) throw CDBException("08003", 0, "LockWriters: connection not open");
  if (!m_inTransaction) throw CDBException("25000", 0, "LockWriters: no transaction open");
  for (const std::string& statement : WriterLockStatements(m_dialect, key, m_lockTimeoutMs))
    RunDirect(statement);
}

void CDatabase::RetryWhileBusy(const std::function<void()>& attempt) {
  using Clock = std::chrono::steady_clock;
  if (m_busyTimeoutMs <= 0) {
    attempt();
    return;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_busyTimeoutMs);
  std::chrono::milliseconds pause(1);
  for (;;) {
    try {
      attempt();
      return;
    } catch (const CDBException& e) {
      Clock::time_point now = Clock::now();
      if (e.m_nNativeError != kSqliteBusy || m_dialect != Dialect::kSqlite || now >= deadline)
        throw;
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    }
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

bool CDatabase::ExecutePrepared(const std::string& sql) {
  ParameterizedSql insert = ParameterizeInsert(sql, m_dialect);
  if (insert.params.empty()) return false;
  // The kinds of the values are part of the shape: each entry binds its markers once.
  std::string key = insert.text;
  key += '\n';
  for (const SqlParam& p : insert.params)
    key += "ilxt"[static_cast<int>(p.kind)];
  CachedStatement* entry = m_statements.Find(key, m_dialect, &insert.text);
  // An insert seen once is sent as text: one-off statements never pay for a prepared handle.
  if (!entry || entry->inUse || entry->direct || entry->uses < 2) return false;
  if (!entry->hstmt && !m_statements.Prepare(entry, m_dbc.Get())) {
    entry->direct = true;
    return false;
  }
  if (!FillValues(entry, m_dialect, insert.params)) {
    // Nothing has run: the text goes as it is, now and from now on.
    SQLFreeStmt(Stmt(entry->hstmt.Get()), SQL_RESET_PARAMS);
    entry->valuesBound = false;
    entry->direct = true;
    return false;
  }
  SQLHSTMT stmt = Stmt(entry->hstmt.Get());
  SQLRETURN rc = SQLExecute(stmt);
  if (!OdbcOk(rc) && rc != SQL_NO_DATA) {
    // The very error the text would have given (a constraint, a value the column refuses).
    CDBException e = MakeDbException(SQL_HANDLE_STMT, stmt, "SQLExecute");
    SQLFreeStmt(stmt, SQL_CLOSE);
    m_statements.Remove(entry);
    throw e;
  }
  return true;
}

void CDatabase::RunDirect(std::string text) {
  RetryWhileBusy([&] { RunDirectOnce(text); });
}

void CDatabase::RunDirectOnce(std::string& text) {
  if (!m_stmt)
    CheckOdbc(m_stmt.Allocate(m_dbc.Get()), SQL_HANDLE_DBC, m_dbc.Get(), "SQLAllocHandle");
  SQLRETURN rc = SQLExecDirect(Stmt(m_stmt.Get()), reinterpret_cast<SQLCHAR*>(&text[0]),
                               static_cast<SQLINTEGER>(text.size()));
  // SQL_NO_DATA: a searched UPDATE/DELETE that touched no row, which is not a failure.
  if (!OdbcOk(rc) && rc != SQL_NO_DATA) {
    CDBException e = MakeDbException(SQL_HANDLE_STMT, m_stmt.Get(), "SQLExecDirect");
    SQLFreeStmt(Stmt(m_stmt.Get()), SQL_CLOSE);
    throw e;
  }
  SQLFreeStmt(Stmt(m_stmt.Get()), SQL_CLOSE);
}

Dialect CDatabase::GetDialect() const { return m_dialect; }

std::string CDatabase::Adapt(const std::string& sql) const { return AdaptSql(sql, m_dialect); }

void CDatabase::SetStatementObserver(std::function<void(const std::string&)> f) {
  m_observer = std::move(f);
}

void CDatabase::NotifyStatement(const std::string& sql) const {
  if (m_observer) m_observer(sql);
}

void CDatabase::AttachRecordset(CRecordset* rs) { m_recordsets.insert(rs); }

void CDatabase::DetachRecordset(CRecordset* rs) { m_recordsets.erase(rs); }

}  // namespace zemra::odbc
