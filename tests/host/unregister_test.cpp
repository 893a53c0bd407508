// `zemra unregister` by an account that cannot change the registry says so and fails, instead of
// reporting each library unregistered while nothing was removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;

TEST(Unregister, FailsWhenTheRegistryCannotBeChanged) {
  TempDir dir;
  ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
  const std::string folder = dir.File("reg");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  const std::string registry = folder + "/registry.reg";
  const std::map<std::string, std::string> env = {{"ZEMRA_REGISTRY", registry}};
  ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_EXPORT_LIB}, env);
  ASSERT_EQ(0, r.status) << r.err;
  const std::string before = ReadFile(registry);

  std::vector<std::string> args = {ZEMRA_TEST_HOST, "unregister", ZEMRA_TEST_EXPORT_LIB};
  if (geteuid() == 0) {
    // Root changes any file: the registry's owner here is root, and another account asks.
    args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  } else {
    ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    ASSERT_EQ(0, chmod((registry + ".lock").c_str(), 0444));
  }
  r = RunProcess(args, env);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(1, r.status) << r.out << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ(0u, r.err.rfind("zemra: cannot change the registry " + registry + ": Permission denied", 0)) << r.err;
  EXPECT_EQ(before, ReadFile(registry));

  // The owner can: the library goes.
  r = RunProcess({ZEMRA_TEST_HOST, "unregister", ZEMRA_TEST_EXPORT_LIB}, env);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(std::string::npos, ReadFile(registry).find("ZEMRA.Export")) << ReadFile(registry);
}

}  // namespace
