// `zemra import` from the command line, through the registered import component: usage errors, the
// printed report and the exit status.
#include <gtest/gtest.h>

#include "tests/import/import_db.h"
#include "tests/support/process.h"

namespace {

using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::DbRole;
using zemra::test::ProcessResult;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::test::ZemraHost;
using zemra::schema::SchemaKind;

// Registers the import library with a host before each test, then runs the import command as a
// process and checks exit status, standard output and standard error apart. The statuses told
// apart are 0 for a copy, 1 for a refused import, 2 for wrong arguments and 3 for a project that
// is not there. Passwords reach the command through the host's environment, which lasts for the
// whole test, or through options.
class ImportCommand : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ProcessResult r = m_host.Register({ZEMRA_TEST_IMPORT_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ProcessResult Zemra(std::vector<std::string> args) { return m_host.Run(std::move(args)); }
  ZemraHost m_host{ZEMRA_TEST_HOST};
};

// A plain TEST_F on a parameterized fixture runs once, not once per backend, and must not call
// GetParam().
TEST_F(ImportCommand, RefusesIncompleteOrUnknownArguments) {
  // Each list has one kind of mistake: required options left out, a number with a letter behind
  // it, a number above the 32-bit range, an unknown option, an option without its value.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"import"},
           {"import", "--source", "x", "--dest", "y"},
           {"import", "--source", "x", "--dest", "y", "--project", "1x"},
           {"import", "--source", "x", "--dest", "y", "--project", "99999999999"},
           {"import", "--source", "x", "--dest", "y", "--project", "1", "--verbose"},
           {"import", "--source"}}) {
    ProcessResult r = Zemra(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: zemra import"), std::string::npos) << r.err;
  }
}

TEST_P(ImportCommand, PrintsRetValNumberAndReports) {
  ImportDbs dbs = CreateImportDbs(GetParam());
  WriteSmallProject(dbs.exchange);
  m_host.Env()["ZEMRA_SOURCE_PWD"] = dbs.exchange.pwd;
  m_host.Env()["ZEMRA_DEST_PWD"] = dbs.product.pwd;
  const std::vector<std::string> args = {"import",          "--source",    dbs.exchange.dsn, "--source-user",
                                         dbs.exchange.uid,  "--dest",      dbs.product.dsn,  "--dest-user",
                                         dbs.product.uid,   "--project",   "1"};
  ProcessResult r = Zemra(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "RetVal 0: the project was imported and committed\nproject: 1\n");

  // The first run left calendar "Standard" in the product database, so the same command is now
  // refused. RetVal 87 shows only in the text; the process status is 1.
  r = Zemra(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "RetVal 87: a calendar name already exists in the product database\n");
  EXPECT_EQ(r.out, "project: -1\nDupCalName: Standard,\n");
}

TEST_P(ImportCommand, TellsAMissingProjectFromACopyAndShowsProgressOnATerminal) {
  ImportDbs dbs = CreateImportDbs(GetParam());
  WriteSmallProject(dbs.exchange);
  m_host.Env()["ZEMRA_SOURCE_PWD"] = dbs.exchange.pwd;
  m_host.Env()["ZEMRA_DEST_PWD"] = dbs.product.pwd;
  auto job = [&](const std::string& project) {
    return std::vector<std::string>{"import", "--source", dbs.exchange.dsn, "--source-user", dbs.exchange.uid,
                                    "--dest", dbs.product.dsn, "--dest-user", dbs.product.uid, "--project", project};
  };
  // RetVal is 0 here as for a real copy, so the status 3 and the message are what tell the two
  // apart.
  ProcessResult r = Zemra(job("42"));
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out, "RetVal 0: no project 42 in the exchange database: nothing imported\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(QueryRows(dbs.product, "select count(*) from project"), (std::vector<std::vector<std::string>>{{"0"}}));

  r = m_host.RunOnTerminal(job("1"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "RetVal 0: the project was imported and committed\nproject: 1\n");
  // Return to the start of the line, then erase to its end: the terminal sequence that wipes a
  // progress text.
  const std::string clear = "\r\033[K";
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(r.err.rfind(clear + "zemra import: project 1 from " + dbs.exchange.dsn, 0), 0u)
      << testing::PrintToString(r.err);
  // With a shorter text the subtraction below would wrap around and substr would throw.
  ASSERT_GE(r.err.size(), clear.size());
  EXPECT_EQ(r.err.substr(r.err.size() - clear.size()), clear);

  std::vector<std::string> quiet = job("42");
  quiet.insert(quiet.begin() + 1, "--quiet");
  // Still on a terminal, so it is the option that silences the progress and not the lack of a
  // terminal.
  r = m_host.RunOnTerminal(quiet);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "");
}

// Each database's password from its own option or variable, an option before the variable: the two
// databases have logins of their own on PostgreSQL, so a password sent to the wrong side fails.
TEST_P(ImportCommand, TakesEachPasswordFromItsOwnOptionOrVariable) {
  const TestDb exchange = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
  WriteSmallProject(exchange);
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
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // Each import into a fresh product database, of the other login.
    const TestDb product = CreateSchemaDb(GetParam(), SchemaKind::kProduct, false, DbRole::kSecond);
    const std::string source = exchange.pwd, dest = product.pwd;
    if (GetParam() == Backend::kPostgres) {
      // With equal passwords a mix-up of the two sides would go unnoticed.
      ASSERT_NE(source, dest);
    }
    std::vector<std::string> args = {"import", "--source", exchange.dsn, "--source-user", exchange.uid,
                                     "--dest", product.dsn, "--dest-user", product.uid, "--project", "1"};
    // The environment outlives each case; a variable left from the one before could supply a
    // password that this case should have to get elsewhere.
    m_host.Env().erase("ZEMRA_SOURCE_PWD");
    m_host.Env().erase("ZEMRA_DEST_PWD");
    if (one.sourceOption) args.insert(args.end(), {"--source-password", source});
    if (one.destOption) args.insert(args.end(), {"--dest-password", dest});
    // In "options over the environment" both variables are set although both options are given,
    // each to the other side's password. On PostgreSQL the import can then succeed only if the
    // options win.
    if (!one.sourceOption || one.swappedVariables) m_host.Env()["ZEMRA_SOURCE_PWD"] = one.swappedVariables ? dest : source;
    if (!one.destOption || one.swappedVariables) m_host.Env()["ZEMRA_DEST_PWD"] = one.swappedVariables ? source : dest;
    ProcessResult r = Zemra(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "RetVal 0: the project was imported and committed\nproject: 1\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportCommand, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
