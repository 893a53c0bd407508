// `zemra import` from the command line, through the registered import component: usage errors, the
// printed report and the exit status.
#include <gtest/gtest.h>

#include "tests/import/import_db.h"
#include "tests/support/process.h"

namespace {

class ImportCommand : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ProcessResult r = m_host.Register({ZEMRA_TEST_IMPORT_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  ProcessResult Zemra(std::vector<std::string> args) { return m_host.Run(std::move(args)); }
  ZemraHost m_host{ZEMRA_TEST_HOST};
};

TEST_F(ImportCommand, RefusesIncompleteOrUnknownArguments) {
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

  r = Zemra(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "RetVal 87: a calendar name already exists in the product database\nproject: -1\n"
            "DupCalName: Standard,\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportCommand, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
