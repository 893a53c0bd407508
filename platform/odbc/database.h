// One ODBC connection, MFC-shaped: open by connection string without any driver dialog, explicit
// transactions, statements in SQL Server's dialect adapted to the back end behind the connection.
// A CDatabase tracks the record sets open on it so that Close() can end them first.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/com/types.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/dialect.h"
#include "platform/odbc/statement_cache.h"

class CRecordset;

class CDatabase {
 public:
  enum { noOdbcDialog = 0x0008 };

  CDatabase();
  ~CDatabase();  // closes if open; never throws
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Connects with SQL_DRIVER_NOPROMPT whatever the options say. Returns TRUE; throws CDBException.
  BOOL OpenEx(const std::string& connect, DWORD options = 0);
  bool IsOpen() const;
  // Ends every record set still open on this connection, rolls back an open transaction, disconnects.
  void Close();

  // Autocommit off until CommitTrans/Rollback. BeginTrans returns TRUE; all three throw CDBException.
  BOOL BeginTrans();
  // BeginTrans for a reader: every query until CommitTrans/Rollback sees the database as it was at
  // the first one (repeatable read where the driver offers isolation levels; a SQLite transaction
  // is that already). Returns TRUE; throws CDBException.
  BOOL BeginSnapshot();
  void CommitTrans();
  void Rollback();

  // Runs one statement (adapted to the dialect); throws CDBException.
  void ExecuteSQL(const std::string& sql);

  // The dialect read from SQL_DBMS_NAME when the connection was opened (kSqlServer before that).
  Dialect GetDialect() const;
  // Returns the text that would be sent for sql.
  std::string Adapt(const std::string& sql) const;
  // f sees every statement text as the caller wrote it (before adaptation), record-set queries too.
  void SetStatementObserver(std::function<void(const std::string&)> f);

  // Plumbing for CRecordset; not for other callers.
  void* GetConnectionHandle() const { return m_hdbc; }
  void NotifyStatement(const std::string& sql) const;
  void AttachRecordset(CRecordset* rs);
  void DetachRecordset(CRecordset* rs);
  bool InTransaction() const { return m_inTransaction; }
  // The prepared record-set queries of this connection; null when the dialect does not use them.
  StatementCache* Statements() { return UsesStatementCache() ? &m_statements : nullptr; }
  void ReleaseStatement(CachedStatement* entry) { m_statements.Release(entry); }

 private:
  void RunDirect(std::string text);  // sends text as it is, on the shared statement handle
  // Runs an INSERT of literals through the prepared statement of its shape, its literals bound.
  // Returns false, having done nothing, when it is to be sent as text instead; throws
  // CDBException when the execute fails.
  bool ExecutePrepared(const std::string& sql);
  // Only the back ends whose drivers have been checked to keep a prepared statement use the cache.
  bool UsesStatementCache() const {
    return m_connected && (m_dialect == Dialect::kSqlite || m_dialect == Dialect::kPostgres);
  }

  void* m_henv = nullptr;  // SQLHENV
  void* m_hdbc = nullptr;  // SQLHDBC
  void* m_hstmt = nullptr; // SQLHSTMT reused by ExecuteSQL
  bool m_connected = false;
  bool m_inTransaction = false;
  Dialect m_dialect = Dialect::kSqlServer;
  std::function<void(const std::string&)> m_observer;
  std::set<CRecordset*> m_recordsets;
  StatementCache m_statements;
};
