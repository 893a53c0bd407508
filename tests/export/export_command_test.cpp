// `zemra export` through the registered export component: arguments, passwords from the environment,
// the printed result and the exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/export/export_fixture.h"
#include "tests/support/process.h"

namespace {

using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::ProcessResult;
using zemra::test::QueryRows;
using zemra::test::ZemraHost;

// Runs the zemra program as a separate process against newly made databases and checks three
// things after each run: the exit status, the text on the two output streams and the rows in the
// exchange database. The host registers the export library before a test body starts, and the
// variables set through its Env() stay in force for later runs of the same test, so a test must
// erase those it no longer wants. Exit status and printed result are separate codes: 1 means a
// failed export, 2 bad arguments and 3 a missing project.
class ExportCommand : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a host
    // without the component.
    ProcessResult r = m_host.Register({ZEMRA_TEST_EXPORT_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ProcessResult Zemra(std::vector<std::string> args) { return m_host.Run(std::move(args)); }
  ZemraHost m_host{ZEMRA_TEST_HOST};
};

TEST_P(ExportCommand, ExportsAndPrintsTheResult) {
  ExportDbs dbs = MakeExportDbs(GetParam(), true);
  // Passwords through the environment, the way the usage text recommends.
  m_host.Env()["ZEMRA_SOURCE_PWD"] = dbs.product.pwd;
  m_host.Env()["ZEMRA_DEST_PWD"] = dbs.exchange.pwd;
  ProcessResult r = Zemra({"export", "--source", dbs.product.dsn, "--source-user", dbs.product.uid, "--dest",
                           dbs.exchange.dsn, "--dest-user", dbs.exchange.uid, "--project", "1"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(0u, r.out.rfind("result 0: ", 0)) << r.out;
  EXPECT_EQ(7u, QueryRows(dbs.exchange, "SELECT * FROM task_information").size());

  // A failing run: the data source that the driver manager does not find is refused on standard
  // error with the exit status of a data source that cannot be opened, nothing more written.
  m_host.Env().erase("ZEMRA_SOURCE_PWD");
  r = Zemra({"export", "--source", dbs.product.dsn, "--source-user", dbs.product.uid, "--source-password",
             dbs.product.pwd, "--dest", "zemra_no_such_dsn", "--project", "1"});
  EXPECT_EQ(4, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(0u, r.err.rfind("zemra export: --dest zemra_no_such_dsn: SQLSTATE IM002: ", 0)) << r.err;
  EXPECT_EQ(7u, QueryRows(dbs.exchange, "SELECT * FROM task_information").size());

  // The same through a page's call by name.
  r = Zemra({"call", "ZEMRA.Export", "ExportData", dbs.product.dsn, dbs.product.uid, dbs.product.pwd,
             dbs.exchange.dsn, dbs.exchange.uid, dbs.exchange.pwd, "1", "--", "IsODBCValid", dbs.exchange.dsn,
             dbs.exchange.uid, dbs.exchange.pwd, "--", "IsODBCValid", dbs.product.dsn, dbs.product.uid,
             dbs.product.pwd, "--", "IsODBCValid", dbs.product.dsn, dbs.product.uid, "wrong"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("0\n1\n2\n" + std::string(GetParam() == Backend::kPostgres ? "0\n" : "2\n"), r.out);
  EXPECT_EQ(14u, QueryRows(dbs.exchange, "SELECT * FROM task_information").size());
}

TEST_P(ExportCommand, TellsAMissingProjectFromACopy) {
  ExportDbs dbs = MakeExportDbs(GetParam(), true);
  m_host.Env()["ZEMRA_SOURCE_PWD"] = dbs.product.pwd;
  m_host.Env()["ZEMRA_DEST_PWD"] = dbs.exchange.pwd;
  const std::vector<std::string> job = {"export", "--source", dbs.product.dsn, "--source-user", dbs.product.uid,
                                        "--dest", dbs.exchange.dsn, "--dest-user", dbs.exchange.uid, "--project"};
  auto withProject = [&](const std::string& n) {
    std::vector<std::string> args = job;
    args.push_back(n);
    return args;
  };
  ProcessResult r = Zemra(withProject("999"));
  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ("result 0: no project 999 in the product database: nothing written\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0u, QueryRows(dbs.exchange, "SELECT * FROM project_information").size());

  r = Zemra(withProject("1"));
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("result 0: project copied and committed\nexchange project: 1\n", r.out);
  EXPECT_EQ("", r.err);  // no progress line when standard error is no terminal

  // On a terminal: the progress line, drawn in place and cleared before the result is printed.
  r = m_host.RunOnTerminal(withProject("1"));
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("result 0: project copied and committed\nexchange project: 2\n", r.out);
  const std::string clear = "\r\033[K";
  EXPECT_EQ(0u, r.err.rfind(clear + "zemra export: project 1 from " + dbs.product.dsn + " to " + dbs.exchange.dsn, 0))
      << testing::PrintToString(r.err);
  ASSERT_GE(r.err.size(), clear.size());
  EXPECT_EQ(clear, r.err.substr(r.err.size() - clear.size())) << testing::PrintToString(r.err);
  EXPECT_EQ(std::string::npos, r.err.find('\n')) << testing::PrintToString(r.err);

  std::vector<std::string> quiet = withProject("1");
  quiet.push_back("--quiet");
  r = m_host.RunOnTerminal(quiet);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);
  EXPECT_EQ(3u, QueryRows(dbs.exchange, "SELECT * FROM project_information").size());
}

// Each database's password from its own option or variable, an option before the variable: the two
// databases have logins of their own on PostgreSQL, so a password sent to the wrong side fails.
TEST_P(ExportCommand, TakesEachPasswordFromItsOwnOptionOrVariable) {
  ExportDbs dbs = MakeExportDbs(GetParam(), true);
  const std::string source = dbs.product.pwd, dest = dbs.exchange.pwd;
  if (GetParam() == Backend::kPostgres) {
    ASSERT_NE(source, dest);
  }
  const struct {
    const char* name;
    bool sourceOption, destOption;  // given as an option; else through the variable
    bool swappedVariables;          // the variables hold the other side's passwords
  } cases[] = {
      {"options", true, true, false},
      {"environment", false, false, false},
      {"options over the environment", true, true, true},
      {"source option, dest variable", true, false, false},
      {"dest option, source variable", false, true, false},
  };
  auto tasks = [&] { return QueryRows(dbs.exchange, "SELECT * FROM task_information").size(); };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    std::vector<std::string> args = {"export", "--source", dbs.product.dsn, "--source-user", dbs.product.uid,
                                     "--dest", dbs.exchange.dsn, "--dest-user", dbs.exchange.uid, "--project", "1"};
    m_host.Env().erase("ZEMRA_SOURCE_PWD");
    m_host.Env().erase("ZEMRA_DEST_PWD");
    if (one.sourceOption) args.insert(args.end(), {"--source-password", source});
    if (one.destOption) args.insert(args.end(), {"--dest-password", dest});
    if (!one.sourceOption || one.swappedVariables) m_host.Env()["ZEMRA_SOURCE_PWD"] = one.swappedVariables ? dest : source;
    if (!one.destOption || one.swappedVariables) m_host.Env()["ZEMRA_DEST_PWD"] = one.swappedVariables ? source : dest;
    const size_t before = tasks();
    ProcessResult r = Zemra(args);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(0u, r.out.rfind("result 0: project copied and committed\nexchange project: ", 0)) << r.out;
    EXPECT_EQ(before + 7, tasks());
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportCommand, testing::ValuesIn(AllBackends()), BackendName);

// TEST_F on a parameterized fixture runs once, without a back end, so GetParam() must not be
// called here or in SetUp.
TEST_F(ExportCommand, BadArgumentsExitWith2AndRunNothing) {
  // In turn: no options, no project, a project option without its value, a value that is no
  // number, one too large for 32 bits, no destination, no source, and an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {"export"},
      {"export", "--source", "a", "--dest", "b"},
      {"export", "--source", "a", "--dest", "b", "--project"},
      {"export", "--source", "a", "--dest", "b", "--project", "x1"},
      {"export", "--source", "a", "--dest", "b", "--project", "99999999999"},
      {"export", "--source", "a", "--project", "1"},
      {"export", "--dest", "b", "--project", "1"},
      {"export", "--source", "a", "--dest", "b", "--project", "1", "--colour", "red"},
  };
  for (const auto& args : cases) {
    ProcessResult r = Zemra(args);
    EXPECT_EQ(2, r.status) << testing::PrintToString(args);
    EXPECT_EQ("", r.out);
    // Searches the whole text, so a message may stand before the usage line.
    EXPECT_NE(std::string::npos, r.err.find("usage: zemra export"));
  }
}

}  // namespace
