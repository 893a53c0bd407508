// System data sources for a service: `zemra dsn add --system` writes the file that the driver
// manager reads for every account (here under ODBCSYSINI, never the machine's own), keeps that
// file's owner and mode and leaves nothing beside it; `dsn list` shows what the driver manager
// finds; a DSN it cannot find is refused before a driver could open a database of its own choosing.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

class DsnSystem : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, chmod(m_dir.Path().c_str(), 0755));
    ASSERT_EQ(0, mkdir(m_dir.File("sys").c_str(), 0755));
    m_env = {{"ODBCSYSINI", m_dir.File("sys")}, {"ODBCINI", m_dir.File("user.ini")},
             {"ZEMRA_REGISTRY", m_dir.File("registry.reg")}};
  }
  ProcessResult Zemra(std::vector<std::string> args) {
    args.insert(args.begin(), ZEMRA_TEST_HOST);
    return RunProcess(args, m_env);
  }
  TempDir m_dir;
  std::map<std::string, std::string> m_env;
};

TEST_F(DsnSystem, WritesTheSystemFileInPlaceAndTheDriverManagerFindsIt) {
  const std::string file = m_dir.File("sys/odbc.ini");
  WriteFile(file, "[other]\nDriver=/nowhere.so\nDatabase=/nowhere.db\n");
  ASSERT_EQ(0, chmod(file.c_str(), 0640));
  struct stat before;
  ASSERT_EQ(0, stat(file.c_str(), &before));

  ProcessResult r = Zemra({"dsn", "add", "zemra_sys", "--system", "--sqlite", m_dir.File("old.db")});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("dsn: zemra_sys written to " + file + "\n", r.out);
  // Written again: the section is replaced, not repeated, and no key of the old one is left.
  r = Zemra({"dsn", "add", "zemra_sys", "--system", "--sqlite", m_dir.File("sys.db")});
  ASSERT_EQ(0, r.status) << r.err;

  const std::string text = ReadFile(file);
  EXPECT_NE(std::string::npos, text.find("[other]\nDriver=/nowhere.so")) << text;
  EXPECT_EQ(text.find("[zemra_sys]"), text.rfind("[zemra_sys]")) << text;
  EXPECT_EQ(std::string::npos, text.find("old.db")) << text;
  EXPECT_NE(std::string::npos, text.find("Database=" + m_dir.File("sys.db"))) << text;
  struct stat after;
  ASSERT_EQ(0, stat(file.c_str(), &after));
  EXPECT_EQ(before.st_mode, after.st_mode);
  EXPECT_EQ(before.st_uid, after.st_uid);
  EXPECT_EQ(before.st_gid, after.st_gid);
  EXPECT_EQ((std::set<std::string>{"odbc.ini"}), Entries(m_dir.File("sys")));  // no lock, no temporary file
  EXPECT_FALSE(access(m_dir.File("user.ini").c_str(), F_OK) == 0);          // the user file untouched

  // The driver manager reads it: the list names it with its file, and init-db works through it.
  r = Zemra({"dsn", "list"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("zemra_sys\t")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\t" + file + "\n")) << r.out;
  r = Zemra({"init-db", "--kind", "exchange", "zemra_sys"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(access(m_dir.File("sys.db").c_str(), F_OK) == 0);
}

// A user file that is shared on purpose (ODBCINI naming a file of the administrator's) keeps the
// mode it was given; a new one is private, since it may come to hold other DSNs' passwords.
TEST_F(DsnSystem, AUserFileKeepsItsModeAndANewOneIsPrivate) {
  const std::string shared = m_dir.File("user.ini");
  WriteFile(shared, "[other]\nDriver=/nowhere.so\n");
  ASSERT_EQ(0, chmod(shared.c_str(), 0644));
  ASSERT_EQ(0, Zemra({"dsn", "add", "zemra_user", "--sqlite", m_dir.File("u.db")}).status);
  struct stat st;
  ASSERT_EQ(0, stat(shared.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
  EXPECT_NE(std::string::npos, ReadFile(shared).find("[other]"));

  m_env["ODBCINI"] = m_dir.File("new.ini");
  ASSERT_EQ(0, Zemra({"dsn", "add", "zemra_user", "--sqlite", m_dir.File("u.db")}).status);
  ASSERT_EQ(0, stat(m_dir.File("new.ini").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
}

TEST_F(DsnSystem, RefusesADatabaseFolderThatIsMissingOrNoFolder) {
  WriteFile(m_dir.File("plain"), "");
  for (const std::string& path : {m_dir.File("missing/x.db"), m_dir.File("plain/x.db")}) {
    for (const char* scope : {"--user", "--system"}) {
      ProcessResult r = Zemra({"dsn", "add", "zemra_bad", scope, "--sqlite", path});
      EXPECT_EQ(1, r.status) << path << " " << scope;
      EXPECT_EQ(0u, r.err.rfind("dsn: cannot use " + path + ": ", 0)) << r.err;
    }
  }
  EXPECT_FALSE(access(m_dir.File("user.ini").c_str(), F_OK) == 0);
  EXPECT_FALSE(access(m_dir.File("sys/odbc.ini").c_str(), F_OK) == 0);
  EXPECT_EQ(2, Zemra({"dsn", "add", "zemra_bad", "--user", "--system", "--sqlite", m_dir.File("x.db")}).status);
}

// A user file that the account can read but not write is passed over by the driver manager while
// the SQLite driver would open a temporary database: init-db refuses it and says why, and nothing
// is created. Root writes any file, so as root the command runs as an unprivileged account.
TEST_F(DsnSystem, AUserFileTheAccountCannotWriteIsRefusedWithTheReason) {
  const std::string ini = m_dir.File("user.ini");
  ASSERT_EQ(0, Zemra({"dsn", "add", "zemra_ro", "--sqlite", m_dir.File("ro.db")}).status);
  ASSERT_EQ(0, chmod(ini.c_str(), 0444));
  std::vector<std::string> args = {ZEMRA_TEST_HOST, "init-db", "--kind", "product", "--sample", "zemra_ro"};
  if (geteuid() == 0) {
    ASSERT_EQ(0, chmod(m_dir.Path().c_str(), 0777));  // where the driver would make its database
    args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  ProcessResult r = RunProcess(args, m_env);
  EXPECT_EQ(4, r.status) << r.out << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ("init-db: SQLSTATE IM002: data source zemra_ro not found in " + ini + " or " + m_dir.File("sys/odbc.ini") +
                " (the driver manager skips " + ini + ", which this account cannot write)\n",
            r.err);
  EXPECT_FALSE(access(m_dir.File("ro.db").c_str(), F_OK) == 0);
}

}  // namespace
