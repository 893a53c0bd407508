// The installed layout and the state folder that belongs to each prefix; a build folder (bin/ beside
// a lib/ without zemra/) is no installation.
#include "platform/com/install_place.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zemra::com {

namespace {

void MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

TEST(InstallPlace, StateFolderFollowsThePrefix) {
  char tmpl[] = "/tmp/zemra-place-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  MakeFolders(root + "/usr/lib/zemra");
  MakeFolders(root + "/opt/z/lib/zemra");
  MakeFolders(root + "/build/bin");
  MakeFolders(root + "/build/lib");

  auto staged = InstallPlaceOf(root + "/usr/bin/zemra");
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->prefix, root + "/usr");
  EXPECT_EQ(staged->libraryDir, root + "/usr/lib/zemra");
  EXPECT_EQ(staged->stateDir, root + "/var/lib/zemra");

  auto own = InstallPlaceOf(root + "/opt/z/bin/zemra");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->stateDir, root + "/opt/z/var/lib/zemra");

  for (const std::string& notInstalled : {root + "/build/bin/zemra", root + "/usr/sbin/zemra",
                                          root + "/usr/bin/zemra-old", std::string("zemra"), std::string()})
    EXPECT_FALSE(InstallPlaceOf(notInstalled)) << notInstalled;

  // The real /usr keeps its state in /var, whether or not this machine has it installed.
  if (auto system = InstallPlaceOf("/usr/bin/zemra")) {
    EXPECT_EQ(system->stateDir, "/var/lib/zemra");
  }

  // A test program is never an installed zemra.
  EXPECT_FALSE(RunningInstallPlace());
  EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

}  // namespace

}  // namespace zemra::com
