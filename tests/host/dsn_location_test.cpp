// Where `zemra dsn add` writes a user DSN when $HOME is not the account's home folder (a service,
// sudo with a kept environment, a container): the password database stands in through nss_wrapper,
// so the test needs no second account. The driver manager itself then finds the DSN.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(DsnLocation, WritesWhereTheDriverManagerReadsNotToHome) {
  ASSERT_TRUE(Exists(ZEMRA_TEST_NSS_WRAPPER)) << "libnss-wrapper is missing: run scripts/setup";
  TempDir dir;
  const std::string account = dir.File("account"), elsewhere = dir.File("elsewhere");
  ASSERT_EQ(mkdir(account.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
  WriteFile(dir.File("passwd"), "tester:x:" + uid + ":" + gid + ":tester:" + account + ":/bin/sh\n");
  WriteFile(dir.File("group"), "tester:x:" + gid + ":\n");
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::map<std::string, std::string> env = {
      {"LD_PRELOAD", ZEMRA_TEST_NSS_WRAPPER},
      {"NSS_WRAPPER_PASSWD", dir.File("passwd")},
      {"NSS_WRAPPER_GROUP", dir.File("group")},
      // A sanitizer runtime must otherwise be the first library loaded.
      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"},
      {"HOME", elsewhere},
      {"ODBCINI", ""},
      {"ZEMRA_REGISTRY", dir.File("registry.reg")}};

  ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "dsn", "add", "zemra_location", "--sqlite", dir.File("loc.db")}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string written = account + "/.odbc.ini";
  EXPECT_EQ(r.out.rfind("dsn: zemra_location written to " + written + "\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("not from $HOME=" + elsewhere), std::string::npos) << r.out;
  EXPECT_NE(ReadFile(written).find("[zemra_location]"), std::string::npos);
  EXPECT_FALSE(Exists(elsewhere + "/.odbc.ini"));

  // The driver manager, under the same account and $HOME, opens the DSN by its name.
  r = RunProcess({ZEMRA_TEST_HOST, "init-db", "--kind", "exchange", "zemra_location"}, env);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Exists(dir.File("loc.db")));

  // ODBCINI, when set, wins for both.
  env["ODBCINI"] = dir.File("chosen.ini");
  r = RunProcess({ZEMRA_TEST_HOST, "dsn", "add", "zemra_chosen", "--sqlite", dir.File("chosen.db")}, env);
  EXPECT_EQ(r.out, "dsn: zemra_chosen written to " + dir.File("chosen.ini") + "\n");
  EXPECT_EQ(RunProcess({ZEMRA_TEST_HOST, "init-db", "--kind", "exchange", "zemra_chosen"}, env).status, 0);
  EXPECT_EQ(ReadFile(written).find("zemra_chosen"), std::string::npos);
}

}  // namespace
