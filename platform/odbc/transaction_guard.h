// A transaction on one connection that is rolled back unless it is committed: whatever way the scope
// that began it ends (a failure code, an exception), nothing of it can be committed by accident.
#pragma once

#include "platform/odbc/database.h"

namespace zemra::odbc {

class TransactionGuard {
 public:
  enum Kind { kWrite, kSnapshot };

  // Begins the transaction on db: BeginTrans for kWrite, BeginSnapshot for a reader (kSnapshot).
  // Throws CDBException, with nothing begun.
  explicit TransactionGuard(CDatabase& db, Kind kind = kWrite);
  // Rolls back a transaction neither committed nor rolled back yet; never throws (a rollback that
  // fails leaves the transaction to the connection's Close, which ends it without committing).
  ~TransactionGuard();
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  // CommitTrans. Throws CDBException; a refused commit is rolled back by the connection.
  void Commit();
  // Rollback. Throws CDBException.
  void Rollback();

 private:
  CDatabase& m_db;
  bool m_open = false;  // begun, and neither committed nor rolled back
};

}  // namespace zemra::odbc
