// `zemra import` from the command line: usage errors, the printed report and the exit status.
#include "host/import_command.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/import/import_db.h"

namespace {

class ImportCommand : public testing::TestWithParam<Backend> {};

// Runs RunImport and returns its exit status with what it printed on standard output.
std::pair<int, std::string> RunCaptured(const std::vector<std::string>& args) {
  testing::internal::CaptureStdout();
  int status = RunImport(args);
  return {status, testing::internal::GetCapturedStdout()};
}

TEST(ImportCommandUsage, RefusesIncompleteOrUnknownArguments) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"--source", "x", "--dest", "y"},
           {"--source", "x", "--dest", "y", "--project", "1x"},
           {"--source", "x", "--dest", "y", "--project", "99999999999"},
           {"--source", "x", "--dest", "y", "--project", "1", "--verbose"},
           {"--source"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(args), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("usage: zemra import"), std::string::npos);
  }
}

TEST_P(ImportCommand, PrintsRetValNumberAndReports) {
  ImportDbs dbs = CreateImportDbs(GetParam());
  WriteSmallProject(dbs.exchange);
  setenv("ZEMRA_SOURCE_PWD", dbs.exchange.pwd.c_str(), 1);
  setenv("ZEMRA_DEST_PWD", dbs.product.pwd.c_str(), 1);
  const std::vector<std::string> args = {"import",      "--source",    dbs.exchange.dsn,
                                         "--source-user", dbs.exchange.uid, "--dest",
                                         dbs.product.dsn, "--dest-user", dbs.product.uid,
                                         "--project",   "1"};
  auto [status, out] = RunCaptured(args);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "RetVal 0: the project was imported and committed\nproject: 1\n");

  std::tie(status, out) = RunCaptured(args);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out,
            "RetVal 87: a calendar name already exists in the product database\nproject: -1\n"
            "DupCalName: Standard,\n");
  unsetenv("ZEMRA_SOURCE_PWD");
  unsetenv("ZEMRA_DEST_PWD");
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportCommand, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
