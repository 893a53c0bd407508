// IsODBCValid of both database components, called by name through the registered libraries: which
// kind of database a data source holds, on both back ends, and that the check leaves no connection.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/data_source_check.h"
#include "tests/support/process.h"
#include "tests/support/test_db.h"

namespace {

using zemra::frame::CheckDataSource;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::CreateTestDb;
using zemra::test::Exec;
using zemra::test::ProcessResult;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::test::ZemraHost;
using zemra::schema::SchemaKind;

class DataSourceCheck : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ProcessResult r = m_host.Register({ZEMRA_TEST_EXPORT_LIB, ZEMRA_TEST_IMPORT_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ProcessResult Zemra(std::vector<std::string> args) { return m_host.Run(std::move(args)); }
  // What both components answer for the data source, as "export import".
  std::string Check(const TestDb& db, const std::string& pwd) {
    std::string answers;
    for (const char* progId : {"ZEMRA.Export", "ZEMRA.Import"}) {
      ProcessResult r = Zemra({"call", progId, "IsODBCValid", db.dsn, db.uid, pwd});
      EXPECT_EQ(r.status, 0) << r.err;
      answers += (answers.empty() ? "" : " ") + r.out.substr(0, r.out.find('\n'));
    }
    return answers;
  }
  ZemraHost m_host{ZEMRA_TEST_HOST};
};

TEST_P(DataSourceCheck, TellsTheKindOfDatabase) {
  TestDb exchange = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
  TestDb product = CreateSchemaDb(GetParam(), SchemaKind::kProduct);
  TestDb neither = CreateTestDb(GetParam());
  Exec(neither, "CREATE TABLE unrelated (id integer)");
  TestDb both = CreateSchemaDb(GetParam(), SchemaKind::kProduct);
  Exec(both, "CREATE TABLE project_information (ProjectID integer)");

  EXPECT_EQ(Check(exchange, exchange.pwd), "1 1");
  EXPECT_EQ(Check(product, product.pwd), "2 2");
  EXPECT_EQ(Check(both, both.pwd), "1 1");  // the exchange table is asked for first
  EXPECT_EQ(Check(neither, neither.pwd), "0 0");
  TestDb missing = neither;
  missing.dsn = "zemra_no_such_data_source";
  EXPECT_EQ(Check(missing, ""), "0 0");
  if (GetParam() == Backend::kPostgres) {
    EXPECT_EQ(Check(product, product.pwd + "x"), "0 0");
  }
}

TEST_P(DataSourceCheck, LeavesNoConnectionOpen) {
  if (GetParam() != Backend::kPostgres) GTEST_SKIP() << "only a server can tell its connections";
  TestDb neither = CreateTestDb(GetParam());
  TestDb observer = CreateTestDb(GetParam());
  const std::string dbName = QueryRows(neither, "SELECT current_database()")[0][0];
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CheckDataSource(neither.dsn, neither.uid, neither.pwd), 0);
  EXPECT_EQ(CheckDataSource(neither.dsn, neither.uid, neither.pwd + "x"), 0);
  auto rows = QueryRows(observer, "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + dbName + "'");
  EXPECT_EQ(rows[0][0], "0");
}

// A credential that names another database in connection-string syntax answers for the data
// source it was given with (which holds nothing here), never for the database it names.
TEST_P(DataSourceCheck, CredentialsCannotNameAnotherDatabase) {
  TestDb empty = CreateTestDb(GetParam());
  TestDb product = CreateSchemaDb(GetParam(), SchemaKind::kProduct);
  const std::string other =
      GetParam() == Backend::kPostgres
          ? QueryRows(product, "SELECT current_database()")[0][0]
          : std::string(std::getenv("ZEMRA_TEST_DIR")) + "/" + product.dsn + ".db";
  for (const std::string& pwd : {"x;Database=" + other + ";", "{x};Database=" + other}) {
    EXPECT_EQ(Check(empty, pwd), "0 0") << pwd;
    ProcessResult r = Zemra({"call", "ZEMRA.Export", "IsODBCValid", empty.dsn, pwd, empty.pwd});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "0") << pwd;
  }
  EXPECT_EQ(Check(product, product.pwd), "2 2");
}

INSTANTIATE_TEST_SUITE_P(Backends, DataSourceCheck, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
