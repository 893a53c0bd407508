// The transaction guard on both back ends: what it commits stays, whatever way the scope ends
// without a commit nothing stays, and a connection closed under it is no failure of the guard.
#include "platform/odbc/transaction_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/odbc/connection_closer.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDatabase;
using zemra::odbc::ConnectionCloser;
using zemra::odbc::TransactionGuard;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateTestDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;

class Transaction : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_db = CreateTestDb(GetParam());
    Exec(m_db, "CREATE TABLE t (i integer)");
    m_conn.OpenDataSource(m_db.Login(), CDatabase::noOdbcDialog);
  }

  size_t Rows() { return QueryRows(m_db, "SELECT i FROM t").size(); }

  TestDb m_db{};
  CDatabase m_conn;
};

TEST_P(Transaction, CommittedWorkStaysAndEverythingElseIsRolledBack) {
  {
    TransactionGuard transaction(m_conn);
    m_conn.ExecuteSQL("INSERT INTO t VALUES (1)");
    transaction.Commit();
  }
  EXPECT_EQ(1u, Rows());
  {
    TransactionGuard transaction(m_conn);
    m_conn.ExecuteSQL("INSERT INTO t VALUES (2)");
  }  // left without a commit
  EXPECT_EQ(1u, Rows());
  try {
    TransactionGuard transaction(m_conn);
    m_conn.ExecuteSQL("INSERT INTO t VALUES (3)");
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(1u, Rows());
  {
    TransactionGuard transaction(m_conn);
    m_conn.ExecuteSQL("INSERT INTO t VALUES (4)");
    transaction.Rollback();
  }
  EXPECT_EQ(1u, Rows());
  // Every guard has ended its transaction: the connection takes the next one.
  EXPECT_FALSE(m_conn.InTransaction());
}

TEST_P(Transaction, ConnectionClosedUnderTheGuardLeavesNothingCommitted) {
  {
    TransactionGuard transaction(m_conn);
    m_conn.ExecuteSQL("INSERT INTO t VALUES (1)");
    ConnectionCloser closer(m_conn);
  }  // closed first, then the guard's rollback finds no connection: no throw, nothing kept
  EXPECT_FALSE(m_conn.IsOpen());
  EXPECT_EQ(0u, Rows());
}

INSTANTIATE_TEST_SUITE_P(Backends, Transaction, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
