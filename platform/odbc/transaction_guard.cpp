// TransactionGuard over CDatabase's explicit transactions.
#include "platform/odbc/transaction_guard.h"

namespace zemra::odbc {

TransactionGuard::TransactionGuard(CDatabase& db, Kind kind) : m_db(db) {
  if (kind == kSnapshot)
    m_db.BeginSnapshot();
  else
    m_db.BeginTrans();
  m_open = true;
}

TransactionGuard::~TransactionGuard() {
  if (!m_open) return;
  try {
    m_db.Rollback();
  } catch (...) {
  }
}

void TransactionGuard::Commit() {
  m_db.CommitTrans();
  // Reached only when CommitTrans returns; if it throws, m_open stays true and the destructor
  // still calls Rollback.
  m_open = false;
}

void TransactionGuard::Rollback() {
  // Cleared first, so that a Rollback that throws is not tried again by the destructor.
  m_open = false;
  m_db.Rollback();
}

}  // namespace zemra::odbc
