// One ODBC connection, MFC-shaped: opened by data source, user and password without any driver
// dialog, explicit transactions, statements in SQL Server's dialect adapted to the back end behind
// the connection.
// A CDatabase tracks the record sets open on it so that Close() can end them first.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/com/types.h"
#include "platform/odbc/connection_string.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/dialect.h"
#include "platform/odbc/odbc_handle.h"
#include "platform/odbc/statement_cache.h"

namespace zemra::odbc {

class CRecordset;

class CDatabase {
 public:
  enum { noOdbcDialog = 0x0008 };

  CDatabase();
  ~CDatabase();  // closes if open; never throws
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Connects to the data source dsn as uid with password pwd, the three handed to the driver
  // manager apart (SQLConnect), so that no value can add, change or drop a connection attribute,
  // whatever the driver does with a connection string. Refuses (IM002) a DSN that no data source
  // can be named (see IsValidDataSourceName) and values the call cannot carry whole. Never prompts.
  // Returns TRUE; throws CDBException.
  BOOL OpenDataSource(const std::string& dsn, const std::string& uid, const std::string& pwd,
                      DWORD options = 0);
  BOOL OpenDataSource(const DataSourceLogin& login, DWORD options = 0) {
    return OpenDataSource(login.dsn, login.uid, login.pwd, options);
  }
  // Connects with a whole connection string (SQL_DRIVER_NOPROMPT whatever the options say), one
  // written into the program's source (see ConnectText); a login from anywhere else goes through
  // OpenDataSource. Returns TRUE; throws CDBException.
  BOOL OpenEx(const ConnectText& connect, DWORD options = 0);
  bool IsOpen() const;
  // Ends every record set still open on this connection, rolls back an open transaction, disconnects
  // and frees every handle. Never throws; safe when closed.
  void Close() noexcept;

  // Autocommit off until CommitTrans/Rollback (on SQLite: BEGIN IMMEDIATE, so the write lock is
  // taken, or waited for, at the start). BeginTrans returns TRUE; all three throw CDBException.
  BOOL BeginTrans();
  // BeginTrans for a reader: every query until CommitTrans/Rollback sees the database as it was at
  // the first one (repeatable read where the driver offers isolation levels; a SQLite transaction
  // is that already). Returns TRUE; throws CDBException.
  BOOL BeginSnapshot();
  void CommitTrans();
  void Rollback();

  // Runs one statement (adapted to the dialect); throws CDBException.
  void ExecuteSQL(const std::string& sql);
  // Inside the open transaction, takes writer lock key (see writer_lock.h) and holds it until the
  // transaction ends: every other connection to the same database that asks for key meanwhile waits.
  // A wait for it, and for any other lock later in the transaction, lasts at most LockTimeout().
  // Not shown to the statement observer: it is no statement of the caller's. Throws CDBException
  // (PostgreSQL: 55P03 when the wait ran out; the transaction must then be rolled back).
  void LockWriters(long long key);
  // How long LockWriters may wait, in milliseconds, on a back end that has lock waits of its own
  // (PostgreSQL: the data source's Timeout, as on SQLite, read when it was opened by name); 0 when
  // the server alone decides.
  long LockTimeout() const { return m_lockTimeoutMs; }

  // The dialect read from SQL_DBMS_NAME when the connection was opened (kSqlServer before that).
  Dialect GetDialect() const;
  // Returns the text that would be sent for sql.
  std::string Adapt(const std::string& sql) const;
  // f sees every statement text as the caller wrote it (before adaptation), record-set queries too.
  void SetStatementObserver(std::function<void(const std::string&)> f);

  // How long a statement on this connection may wait for a lock that another connection holds
  // (SQLite: the data source's Timeout, read when it was opened by name); 0 when the driver alone
  // decides. See RetryWhileBusy.
  long BusyTimeout() const { return m_busyTimeoutMs; }
  // Runs attempt, and again while it fails because another connection holds the SQLite file, until
  // BusyTimeout() has passed since the first try; then the last error goes out. The statements
  // that attempt runs must leave nothing behind when refused so (SQLITE_BUSY undoes a statement).
  void RetryWhileBusy(const std::function<void()>& attempt);

  // Plumbing for CRecordset; not for other callers.
  void* GetConnectionHandle() const { return m_dbc.Get(); }
  void NotifyStatement(const std::string& sql) const;
  void AttachRecordset(CRecordset* rs);
  void DetachRecordset(CRecordset* rs);
  bool InTransaction() const { return m_inTransaction; }
  // The prepared record-set queries of this connection; null when the dialect does not use them.
  StatementCache* Statements() { return UsesStatementCache() ? &m_statements : nullptr; }
  void ReleaseStatement(CachedStatement* entry) { m_statements.Release(entry); }

 private:
  void RunDirect(std::string text);  // sends text as it is, on the shared statement handle
  void RunDirectOnce(std::string& text);  // RunDirect without waiting out a busy SQLite file
  // SQLite: COMMIT or ROLLBACK of the transaction that BeginTrans began in SQL; a failed commit
  // rolls back. Throws CDBException.
  void EndSqliteTransaction(bool commit);
  void RollbackQuietly() noexcept;  // SQLite: ROLLBACK, whatever state the connection is in
  // Runs open, which connects; when it throws, the connection is closed again before the exception
  // goes on. The one way out of a failed open.
  void OpenOrClose(const std::function<void()>& open);
  // Allocates the handles, runs connect on the connection handle (it returns the SQLRETURN of the
  // connecting call), then reads the dialect. Throws CDBException, leaving the closing to OpenOrClose.
  void Connect(const std::function<short(void* hdbc)>& connect, const char* what);
  // Runs an INSERT of literals through the prepared statement of its shape, its literals bound.
  // Returns false, having done nothing, when it is to be sent as text instead; throws
  // CDBException when the execute fails.
  bool ExecutePrepared(const std::string& sql);
  // Only the back ends whose drivers have been checked to keep a prepared statement use the cache.
  bool UsesStatementCache() const {
    return m_connected && (m_dialect == Dialect::kSqlite || m_dialect == Dialect::kPostgres);
  }

  OdbcHandle m_env{OdbcHandleType::kEnvironment};
  OdbcHandle m_dbc{OdbcHandleType::kConnection};
  OdbcHandle m_stmt{OdbcHandleType::kStatement};  // reused by ExecuteSQL
  bool m_connected = false;
  bool m_inTransaction = false;
  long m_busyTimeoutMs = 0;
  long m_lockTimeoutMs = 0;
  Dialect m_dialect = Dialect::kSqlServer;
  std::function<void(const std::string&)> m_observer;
  std::set<CRecordset*> m_recordsets;
  StatementCache m_statements;
};

}  // namespace zemra::odbc
