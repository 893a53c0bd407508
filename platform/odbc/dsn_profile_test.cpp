// The odbc.ini lookup: user file before system file, case-blind names, the fallback.
#include "platform/odbc/dsn_profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zemra::odbc {

TEST(DataSourceSetting, UserFileFirstThenSystemFileThenFallback) {
  char dir[] = "/tmp/zemra-dsn-profile-XXXXXX";
  // mkdtemp fills in the X's in place, so dir has to be a writable array.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string user = std::string(dir) + "/user.ini";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // first lookup.
  std::ofstream(user) << "[Other]\nTimeout=1\n\n[ Mine ]\n# a comment\n timeout = 2500 \n";
  std::ofstream(std::string(dir) + "/odbc.ini") << "[mine]\nTimeout=9\n[sysonly]\nTIMEOUT=700\n";
  setenv("ODBCINI", user.c_str(), 1);
  // ODBCSYSINI names a directory, ODBCINI a file.
  setenv("ODBCSYSINI", dir, 1);
  EXPECT_EQ(DataSourceSetting("mine", "Timeout", "x"), "2500");
  EXPECT_EQ(DataSourceSetting("MINE", "timeout", "x"), "2500");
  EXPECT_EQ(DataSourceSetting("sysonly", "Timeout", "x"), "700");
  // A section without the key does not end the search; the system file is asked next, then the
  // fallback applies.
  EXPECT_EQ(DataSourceSetting("other", "Database", "fallback"), "fallback");
  EXPECT_EQ(DataSourceSetting("missing", "Timeout", "100000"), "100000");
  unsetenv("ODBCINI");
  unsetenv("ODBCSYSINI");
  std::string cleanup = std::string("rm -rf ") + dir;
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace zemra::odbc
