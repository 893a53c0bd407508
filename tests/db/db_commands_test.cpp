// `zemra dsn add` and `zemra init-db` driven as functions: the DSNs they write open on both back ends,
// a PostgreSQL DSN keeps a failed statement's transaction failed, and bad arguments are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/db_commands.h"
#include "platform/odbc/database.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::host::RunDsn;
using zemra::host::RunInitDb;
using zemra::test::Backend;
using zemra::test::CreateTestDb;
using zemra::test::QueryRows;
using zemra::test::TestDb;

using Rows = std::vector<std::vector<std::string>>;

std::string IniText() {
  std::ifstream in(std::getenv("ODBCINI"));
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(DsnCommand, SqliteDsnIsWrittenReplacedAndInitialised) {
  TestDb scratch = CreateTestDb(Backend::kSqlite);  // a unique name and a folder to put files in
  const std::string name = scratch.dsn + "_cli";
  const std::string dir = std::getenv("ZEMRA_TEST_DIR");
  ASSERT_EQ(RunDsn({"add", name, "--sqlite", dir + "/" + name + "_a.db"}), 0);
  ASSERT_EQ(RunInitDb({"--kind", "product", "--sample", name}), 0);
  TestDb viaCli{Backend::kSqlite, name, "", ""};
  EXPECT_EQ(QueryRows(viaCli, "select count(*) from project"), (Rows{{"1"}}));

  // Writing the name again replaces the section: the DSN now leads to a new, empty file.
  ASSERT_EQ(RunDsn({"dsn", "add", name, "--sqlite", dir + "/" + name + "_b.db"}), 0);
  EXPECT_EQ(Occurrences(IniText(), "[" + name + "]"), 1u);
  EXPECT_EQ(RunInitDb({"init-db", "--kind", "exchange", name}), 0);
  EXPECT_EQ(QueryRows(viaCli, "select count(*) from project_information"), (Rows{{"0"}}));
  EXPECT_THROW(QueryRows(viaCli, "select count(*) from project"), CDBException);
  // The other DSNs of the file survive the rewrite.
  EXPECT_EQ(QueryRows(scratch, "select 1"), (Rows{{"1"}}));
}

TEST(DsnCommand, PostgresDsnConnectsAndKeepsAFailedTransactionFailed) {
  TestDb server = CreateTestDb(Backend::kPostgres);  // its database is named like its DSN
  const std::string name = server.dsn + "_cli";
  ASSERT_EQ(RunDsn({"add", name, "--postgresql",
                    "host=" + std::string(std::getenv("ZEMRA_TEST_PG_HOST")) +
                        " port=" + std::getenv("ZEMRA_TEST_PG_PORT") + " dbname=" + server.dsn +
                        " user=" + server.uid}),
            0);
  ASSERT_EQ(RunInitDb({"--kind", "exchange", name, server.uid, server.pwd}), 0);
  EXPECT_EQ(RunInitDb({"--kind", "product", name, server.uid, "wrong password"}), 4);  // the login refused

  TestDb viaCli{Backend::kPostgres, name, server.uid, server.pwd};
  CDatabase db;
  db.OpenDataSource(viaCli.Login(), CDatabase::noOdbcDialog);
  db.BeginTrans();
  db.ExecuteSQL("INSERT Calendars(CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar) VALUES(1,1,'a',1)");
  EXPECT_THROW(db.ExecuteSQL("INSERT Calendars(CalendarUniqueID) VALUES('not a number')"), CDBException);
  EXPECT_THROW(db.ExecuteSQL("INSERT Calendars(CalendarUniqueID,ProjectID) VALUES(2,1)"), CDBException);
  db.Rollback();
  EXPECT_EQ(QueryRows(viaCli, "select count(*) from calendars"), (Rows{{"0"}}));
}

TEST(DsnCommand, RefusesBadArguments) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"add"},
      {"add", "x", "--sqlite"},
      {"remove", "x", "--sqlite", "f.db"},
      {"add", "x", "--mysql", "f"},
      {"add", "bad]name", "--sqlite", "f.db"},
      {"add", "two\nlines", "--sqlite", "f.db"},
      {"add", "x", "--sqlite", "f.db\nDriver=/tmp/evil.so"},
      {"add", "x", "--postgresql", "host=h port=1"},
      {"add", "x", "--postgresql", "host=h port=1 dbname=d sslmode=off"},
      {"add", "x", "--postgresql", "host=h port=1 dbname=d user="},
  };
  // An odbc.ini of this test's own: the shared one changes while other tests run beside this one.
  const std::string shared = std::getenv("ODBCINI");
  const std::string own = shared + ".refusals." + std::to_string(getpid());
  const std::string before = "[kept]\nDriver=/nowhere.so\nDatabase=/nowhere.db\n";
  std::ofstream(own) << before;
  setenv("ODBCINI", own.c_str(), 1);
  for (const auto& args : bad) EXPECT_EQ(RunDsn(args), 2) << testing::PrintToString(args);
  EXPECT_EQ(IniText(), before);
  setenv("ODBCINI", shared.c_str(), 1);
  std::remove(own.c_str());
}

TEST(InitDbCommand, RefusesBadArgumentsAndReportsDatabaseErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--kind", "product"},
      {"--kind", "other", "dsn"},
      {"dsn"},
      {"--kind", "exchange", "--sample", "dsn"},
      {"--kind", "product", "dsn", "u", "p", "extra"},
      {"--kind", "product", "--force", "dsn"},
  };
  for (const auto& args : bad) EXPECT_EQ(RunInitDb(args), 2) << testing::PrintToString(args);
  EXPECT_EQ(RunInitDb({"--kind", "product", "zt_no_such_dsn"}), 4);  // refused before any driver runs
}

}  // namespace
