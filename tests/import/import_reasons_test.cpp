// Every failure of `zemra import` says why on standard error, with an exit status of its kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import/import_db.h"
#include "tests/support/process.h"

namespace {

using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::Exec;
using zemra::test::ProcessResult;
using zemra::test::QueryRows;
using zemra::test::ZemraHost;

// Runs the import command as a child process against freshly created databases and checks its exit
// status and standard error. SetUp registers the import library with the host, fills the exchange
// database and puts both passwords in the host's environment. Each test then calls Import, after
// first changing the product database if it needs a refusal. The whole suite repeats for every
// backend.
class ImportReasons : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, m_host.Register({ZEMRA_TEST_IMPORT_LIB}).status);
    m_dbs = CreateImportDbs(GetParam());
    WriteSmallProject(m_dbs.exchange);
    m_host.Env()["ZEMRA_SOURCE_PWD"] = m_dbs.exchange.pwd;
    m_host.Env()["ZEMRA_DEST_PWD"] = m_dbs.product.pwd;
  }
  // Only the source varies; destination, users and project 1 stay fixed, so a bad source name is
  // the one thing wrong in such a run.
  ProcessResult Import(const std::string& source) {
    return m_host.Run({"import", "--source", source, "--source-user", m_dbs.exchange.uid, "--dest", m_dbs.product.dsn,
                       "--dest-user", m_dbs.product.uid, "--project", "1"});
  }
  ZemraHost m_host{ZEMRA_TEST_HOST};
  ImportDbs m_dbs;
};

TEST_P(ImportReasons, AnUnknownDataSourceSaysWhyAndExitsFour) {
  ProcessResult r = Import("zemra_no_such_dsn");
  EXPECT_EQ(4, r.status) << r.err;
  // rfind with position 0 can match only at the very start, so 0 means the message begins with
  // this text; what follows "not found in " is left open.
  EXPECT_EQ(0u, r.err.rfind("zemra import: --source zemra_no_such_dsn: SQLSTATE IM002: data source "
                            "zemra_no_such_dsn not found in ", 0))
      << r.err;
}

// The product database refuses the project row: the step, the database's words, exit 5.
TEST_P(ImportReasons, ARefusedWriteSaysWhyAndExitsFive) {
  // A PostgreSQL trigger can only call a function, which must exist first; SQLite holds the body
  // in the trigger itself.
  if (GetParam() == Backend::kPostgres) {
    Exec(m_dbs.product,
         "CREATE FUNCTION zemra_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
         "'the product database takes no projects'; END $$ LANGUAGE plpgsql");
    Exec(m_dbs.product,
         "CREATE TRIGGER zemra_refuse BEFORE INSERT ON project FOR EACH ROW EXECUTE FUNCTION zemra_refuse()");
  } else {
    Exec(m_dbs.product,
         "CREATE TRIGGER zemra_refuse BEFORE INSERT ON project BEGIN SELECT RAISE(ABORT, "
         "'the product database takes no projects'); END");
  }
  ProcessResult r = Import(m_dbs.exchange.dsn);
  EXPECT_EQ(5, r.status) << r.err;
  EXPECT_EQ(0u, r.err.rfind("RetVal 5: the project header could not be imported: SQLSTATE ", 0)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("the product database takes no projects")) << r.err;
  // The refused insert must leave no project row behind.
  EXPECT_EQ(0u, QueryRows(m_dbs.product, "SELECT * FROM project").size());
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportReasons, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
