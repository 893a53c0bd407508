// CDatabase against both back ends: opening, dialect detection, transactions, the fate of a failed
// statement inside a transaction, and Close ending the record sets still open on it.
#include <gtest/gtest.h>

#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::Dialect;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateTestDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;

// Googletest builds a fresh fixture for each test and each back end, so SetUp gives every run its
// own table t with no rows. The expected counts below rely on that start.
class ConnectionTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_db = CreateTestDb(GetParam());
    Exec(m_db, "CREATE TABLE t (id integer, name varchar(255))");
  }
  // Takes the login data in m_db, not the CDatabase under test, so the count is made from outside
  // that object and still works once it is closed.
  long Count() { return std::stol(QueryRows(m_db, "select count(*) from t")[0][0]); }

  TestDb m_db;
};

TEST_P(ConnectionTest, OpensWithoutPromptAndKnowsItsDialect) {
  CDatabase db;
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(db.OpenDataSource(m_db.Login(), CDatabase::noOdbcDialog), TRUE);
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(db.GetDialect(), GetParam() == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgres);
  // One expected text serves both dialects: the missing INTO is added, and the brackets and the
  // dbo prefix are dropped.
  EXPECT_EQ(db.Adapt("INSERT [dbo].[t] VALUES(1)"), "INSERT INTO t VALUES(1)");
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  db.Close();  // twice is harmless
}

// IM002 is the ODBC driver manager's own state for a name it cannot find. No driver is reached, so
// both back ends expect the same value.
TEST_P(ConnectionTest, UnknownDataSourceRaisesDatabaseError) {
  CDatabase db;
  try {
    db.OpenDataSource("zt_no_such_dsn", "u", "p", CDatabase::noOdbcDialog);
    FAIL() << "opened a DSN that does not exist";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_strSqlState, "IM002");
  }
  EXPECT_FALSE(db.IsOpen());
}

TEST_P(ConnectionTest, RollbackUndoesAndCommitKeeps) {
  CDatabase db;
  db.OpenDataSource(m_db.Login());
  db.BeginTrans();
  // Neither back end accepts INSERT without INTO, so this line also depends on ExecuteSQL adapting
  // the text.
  db.ExecuteSQL("INSERT t VALUES(1,'a')");
  {
    // A query on the same connection sees the run's own rows (the max-plus-one rule needs it).
    CRecordset rs(&db);
    rs.Open(CRecordset::dynaset, "SELECT max(id) FROM t");
    std::string v;
    rs.GetFieldValue(0, v);
    EXPECT_EQ(v, "1");
  }
  db.Rollback();
  // Row 1 was visible to the query above but never committed, so nothing remains.
  EXPECT_EQ(Count(), 0);

  db.BeginTrans();
  db.ExecuteSQL("INSERT t VALUES(2,'b')");
  db.CommitTrans();
  EXPECT_EQ(Count(), 1);
  db.ExecuteSQL("INSERT t VALUES(3,'c')");  // autocommit again after the transaction
  db.Close();
  // Rows 2 and 3 remain: one from the commit, one from autocommit.
  EXPECT_EQ(Count(), 2);
}

TEST_P(ConnectionTest, CloseRollsBackAnOpenTransaction) {
  {
    CDatabase db;
    db.OpenDataSource(m_db.Login());
    db.BeginTrans();
    // Neither CommitTrans nor Rollback follows; the end of the block alone decides what becomes of
    // the row.
    db.ExecuteSQL("INSERT t VALUES(1,'a')");
  }  // destructor closes
  EXPECT_EQ(Count(), 0);
}

TEST_P(ConnectionTest, FailedStatementRaisesWithSqlStateAndRollbackRecovers) {
  CDatabase db;
  db.OpenDataSource(m_db.Login());
  db.BeginTrans();
  db.ExecuteSQL("INSERT t VALUES(1,'kept until rollback')");
  try {
    db.ExecuteSQL("INSERT no_such_table VALUES(1)");
    FAIL() << "statement on a missing table succeeded";
  } catch (const CDBException& e) {
    // Only presence is checked, as the two drivers need not give a missing table the same state.
    EXPECT_FALSE(e.m_strSqlState.empty());
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  // SQLite is left out because an error of this kind leaves its transaction usable, and a further
  // insert would succeed there.
  if (GetParam() == Backend::kPostgres) {
    // No per-statement savepoint: the transaction stays failed, so nothing after the error can be
    // committed by accident.
    EXPECT_THROW(db.ExecuteSQL("INSERT t VALUES(2,'after the error')"), CDBException);
  }
  db.Rollback();
  EXPECT_EQ(Count(), 0);
  db.ExecuteSQL("INSERT t VALUES(3,'after rollback')");
  // Row 1 went with the rollback; row 3 was sent outside any transaction, so it counts without a
  // commit.
  EXPECT_EQ(Count(), 1);
}

TEST_P(ConnectionTest, CloseEndsRecordsetsStillOpen) {
  Exec(m_db, "INSERT INTO t VALUES(1,'a')");
  CDatabase db;
  db.OpenDataSource(m_db.Login());
  CRecordset first(&db), second(&db);
  first.Open(CRecordset::snapshot, "select id from t");
  second.Open(CRecordset::snapshot, "select name from t");
  ASSERT_TRUE(first.IsOpen());
  db.Close();
  EXPECT_FALSE(first.IsOpen());
  EXPECT_FALSE(second.IsOpen());
  // The set had a row and was never moved, so the end-of-data answer comes from Close, not from
  // reading.
  EXPECT_TRUE(first.IsEOF());
  // The same objects serve the next connection.
  db.OpenDataSource(m_db.Login());
  // No database is assigned again: the record set still refers to db, which has been reopened.
  first.Open(CRecordset::snapshot, "select id from t");
  std::string v;
  first.GetFieldValue(0, v);
  EXPECT_EQ(v, "1");
}

// The record set lives on the heap so that it can outlast the block that owns the database. It is
// asked for its state, reopened with no database, which must raise CDBException, and destroyed
// last.
TEST_P(ConnectionTest, RecordsetOutlivingItsDatabaseIsSafe) {
  auto rs = std::make_unique<CRecordset>();
  {
    CDatabase db;
    db.OpenDataSource(m_db.Login());
    rs->m_pDatabase = &db;
    rs->Open(CRecordset::snapshot, "select id from t");
  }
  EXPECT_FALSE(rs->IsOpen());
  rs->m_pDatabase = nullptr;
  EXPECT_THROW(rs->Open(CRecordset::snapshot, "select id from t"), CDBException);
  rs.reset();
}

TEST_P(ConnectionTest, ObserverSeesStatementsAsWritten) {
  CDatabase db;
  std::vector<std::string> seen;
  db.SetStatementObserver([&](const std::string& s) { seen.push_back(s); });
  db.OpenDataSource(m_db.Login());
  db.ExecuteSQL("INSERT [dbo].[t] VALUES(1,'x')");
  CRecordset rs(&db);
  rs.Open(CRecordset::dynaset, "select [id] from [dbo].[t] where id=1and name='x'");
  // Comparing the whole list also shows that opening the connection reports nothing and that each
  // statement is reported once, in order, with brackets and "1and" untouched.
  EXPECT_EQ(seen, (std::vector<std::string>{"INSERT [dbo].[t] VALUES(1,'x')",
                                            "select [id] from [dbo].[t] where id=1and name='x'"}));
  // The row is found, so the text that ran was adapted although the observer saw the original.
  EXPECT_FALSE(rs.IsEOF());
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionTest, testing::ValuesIn(AllBackends()), BackendName);

// A connection string written into the source opens, and one naming no data source fails.
TEST(ConnectText, OpensWhatTheLiteralNames) {
  using namespace zemra::odbc::literals;
  CDatabase db;
  // ZemraSQLite is the driver entry of the test run's odbcinst.ini.
  EXPECT_EQ(db.OpenEx("Driver=ZemraSQLite;Database=:memory:"_connect, CDatabase::noOdbcDialog), TRUE);
  EXPECT_EQ(db.GetDialect(), Dialect::kSqlite);
  // An in-memory SQLite database lasts only as long as its connection, so this table needs no
  // removal.
  db.ExecuteSQL("CREATE TABLE t (id integer)");
  try {
    db.OpenEx("DSN=zt_no_such_dsn"_connect);
    FAIL() << "opened a DSN that does not exist";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_strSqlState, "IM002");
  }
  // db was open on the in-memory database before the second OpenEx, so the failed attempt must
  // also have ended that earlier connection.
  EXPECT_FALSE(db.IsOpen());
}

}  // namespace
