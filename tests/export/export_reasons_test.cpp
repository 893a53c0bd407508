// Every failure of `zemra export` says why, on standard error, with an exit status of its kind: the
// driver's SQLSTATE and text reach the command line through the component's error information, and
// a password never does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/export/export_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/process.h"

namespace {

using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::Exec;
using zemra::test::LoopbackListener;
using zemra::test::ProcessResult;
using zemra::test::QueryRows;
using zemra::test::ZemraHost;

class ExportReasons : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ProcessResult r = m_host.Register({ZEMRA_TEST_EXPORT_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
    m_dbs = MakeExportDbs(GetParam(), true);
  }
  // Exports project 1 from the product database with that login to the exchange database.
  ProcessResult Export(const std::string& dsn, const std::string& user, const std::string& password) {
    std::vector<std::string> args = {"export", "--source", dsn, "--dest", m_dbs.exchange.dsn,
                                     "--dest-user", m_dbs.exchange.uid, "--project", "1"};
    if (!user.empty()) args.insert(args.end(), {"--source-user", user});
    m_host.Env()["ZEMRA_SOURCE_PWD"] = password;
    m_host.Env()["ZEMRA_DEST_PWD"] = m_dbs.exchange.pwd;
    return m_host.Run(args);
  }
  ZemraHost m_host{ZEMRA_TEST_HOST};
  ExportDbs m_dbs;
};

TEST_P(ExportReasons, ALoginThatFailsSaysWhyAndExitsFour) {
  const bool postgres = GetParam() == Backend::kPostgres;
  const std::string wrong = "not-the-password-4711";
  const struct {
    const char* name;
    std::string dsn, user, password;
    const char* reason;  // a piece of the driver's own words
    bool postgresOnly;
  } cases[] = {
      {"wrong password", m_dbs.product.dsn, m_dbs.product.uid, wrong, "password authentication failed", true},
      {"wrong user", m_dbs.product.dsn, "zemra_nobody", wrong, "zemra_nobody", true},
      {"no password", m_dbs.product.dsn, m_dbs.product.uid, "", "password", true},
  };
  for (const auto& one : cases) {
    if (one.postgresOnly && !postgres) continue;
    SCOPED_TRACE(one.name);
    ProcessResult r = Export(one.dsn, one.user, one.password);
    EXPECT_EQ(4, r.status) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0u, r.err.rfind("result 1: opening the product database failed: SQLSTATE ", 0)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(one.reason)) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find(wrong)) << r.err;
  }
  EXPECT_EQ(0u, QueryRows(m_dbs.exchange, "SELECT * FROM project_information").size());
}

// A DSN that the driver manager does not find is refused before the component runs, naming the
// files it read; so is one in a user file that the account cannot write, which the driver manager
// passes over while its driver would open a temporary database instead.
TEST_P(ExportReasons, AnUnknownDataSourceIsRefusedWithTheFilesRead) {
  if (GetParam() != Backend::kSqlite) GTEST_SKIP() << "the driver manager's lookup is the same for both";
  ProcessResult r = Export("zemra_no_such_dsn", "", "");
  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_EQ("", r.out);
  const std::string ini = getenv("ODBCINI");
  EXPECT_EQ("zemra export: --source zemra_no_such_dsn: SQLSTATE IM002: data source zemra_no_such_dsn not found in " +
                ini + " or " + std::string(getenv("ODBCSYSINI")) + "/odbc.ini\n",
            r.err);
  EXPECT_EQ(0u, QueryRows(m_dbs.exchange, "SELECT * FROM project_information").size());
}

// A server that is not running: nothing listens on the DSN's port.
TEST_P(ExportReasons, AStoppedServerSaysWhyAndExitsFour) {
  if (GetParam() != Backend::kPostgres) GTEST_SKIP() << "an embedded database has no server";
  int port;
  {
    LoopbackListener held(AF_INET, false);
    ASSERT_TRUE(held.Ok());
    port = held.Port();
  }
  // The test's data sources and one more, whose server has stopped.
  m_host.Env()["ODBCINI"] = m_host.Dir().File("closed.ini");
  zemra::test::WriteFile(m_host.Dir().File("closed.ini"), zemra::test::ReadFile(getenv("ODBCINI")));
  ProcessResult r = m_host.Run({"dsn", "add", "zemra_closed", "--postgresql",
                                "host=127.0.0.1 port=" + std::to_string(port) + " dbname=x"});
  ASSERT_EQ(0, r.status) << r.err;
  r = Export("zemra_closed", "someone", "secret-4711");
  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_EQ(0u, r.err.rfind("result 1: opening the product database failed: SQLSTATE 08", 0)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(std::to_string(port))) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("secret-4711")) << r.err;
}

// The exchange database refuses the first insert: the step, the database's own words, exit 5.
TEST_P(ExportReasons, ARefusedWriteSaysWhyAndExitsFive) {
  if (GetParam() == Backend::kPostgres) {
    Exec(m_dbs.exchange,
         "CREATE FUNCTION zemra_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
         "'the exchange database takes no rows'; END $$ LANGUAGE plpgsql");
    Exec(m_dbs.exchange,
         "CREATE TRIGGER zemra_refuse BEFORE INSERT ON project_information FOR EACH ROW EXECUTE FUNCTION "
         "zemra_refuse()");
  } else {
    Exec(m_dbs.exchange,
         "CREATE TRIGGER zemra_refuse BEFORE INSERT ON project_information BEGIN SELECT RAISE(ABORT, "
         "'the exchange database takes no rows'); END");
  }
  ProcessResult r = Export(m_dbs.product.dsn, m_dbs.product.uid, m_dbs.product.pwd);
  EXPECT_EQ(5, r.status) << r.err;
  EXPECT_EQ(0u, r.err.rfind("result 5: inserting the Project_Information row failed: SQLSTATE ", 0)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("the exchange database takes no rows")) << r.err;
  EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << "one line: " << r.err;
}

// A read-only exchange file: the driver refuses the write (root writes any file, so only as another user).
TEST_P(ExportReasons, AReadOnlyExchangeFileSaysWhyAndExitsFive) {
  if (GetParam() != Backend::kSqlite) GTEST_SKIP() << "a file of the embedded back end";
  if (geteuid() == 0) GTEST_SKIP() << "root writes a read-only file";
  const auto rows = QueryRows(m_dbs.exchange, "PRAGMA database_list");
  ASSERT_FALSE(rows.empty());
  const std::string file = rows[0][2];
  ASSERT_EQ(0, chmod(file.c_str(), 0444));
  ProcessResult r = Export(m_dbs.product.dsn, m_dbs.product.uid, m_dbs.product.pwd);
  chmod(file.c_str(), 0644);
  EXPECT_EQ(5, r.status) << r.err;
  EXPECT_EQ(0u, r.err.rfind("result 5: ", 0)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("readonly")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportReasons, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
