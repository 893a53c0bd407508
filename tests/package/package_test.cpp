// The Debian package as an administrator gets it: its control data and files, the program run
// from a scratch root it was unpacked into (the system registry of that root, the demo's export and
// import on SQLite), lintian's verdict and the service unit's check. Nothing is installed on this
// machine and no service is started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

// The one package file that Package.Build made, or "" when there is none.
std::string FindPackage() {
  // The error code overload turns a missing folder into an empty loop. Without it the constructor
  // would throw, and since this runs while globals are initialised, the whole test program would
  // end before a test could report anything.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ZEMRA_TEST_PACKAGE_DIR, ec)) {
    const std::string name = entry.path().filename().string();
    // Both ends of the name must fit: zemra_1.0_amd64.deb passes, while zemra.deb fails on the
    // prefix and zemra_1.0.changes on the suffix. The size test keeps size() - 4 from wrapping
    // below zero.
    if (name.rfind("zemra_", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0)
      return entry.path().string();
  }
  return "";
}

// Looked up once, before the first test runs; an empty result is caught by SetUp and not here.
const std::string kPackage = FindPackage();
// Bare names, without folder or suffix: the tests add /usr/lib/zemra/ and .so to match both the
// package listing and the paths that register prints.
const char* const kLibraries[] = {"ORLOExport", "ORLOImport", "ZEMRAFileUpload", "ZEMRAMailComponent"};

// stat follows links, so a dangling link counts as missing. An empty path fails too, which is how
// SetUp notices that no package was found.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The program's file on PATH, or "".
std::string OnPath(const std::string& name) {
  // PATH may be unset, and a stream must not be built from a null pointer; an unset PATH then
  // reads as one with no folders.
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

// Runs a system tool given by bare name or by path. Tests whose tool may be absent ask OnPath
// first and skip.
ProcessResult Tool(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {}) {
  // A name with a slash, such as /bin/sh, is used as it stands; dpkg-deb is replaced by its full
  // path.
  if (argv[0].find('/') == std::string::npos) argv[0] = OnPath(argv[0]);
  return RunProcess(argv, env, 240);
}

// Each test gets a fresh fixture and so a temporary folder of its own. The scratch root inside it
// does not exist until the test calls Unpack, which tests that only query the package leave out.
class Package : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can take the package file
  // for granted.
  void SetUp() override {
    ASSERT_TRUE(Exists(kPackage)) << "no package in " << ZEMRA_TEST_PACKAGE_DIR << " (Package.Build)";
  }
  // Unpacks the package into the scratch root.
  void Unpack() {
    // With -x dpkg-deb only extracts the files, creating the target folder: no maintainer script
    // runs and the dpkg database is left alone.
    ProcessResult r = Tool({"dpkg-deb", "-x", kPackage, m_root});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Must stay declared before m_root, whose initialiser calls it.
  TempDir m_dir;
  const std::string m_root = m_dir.File("root");
};

TEST_F(Package, DeclaresItsDependenciesFilesAndMaintainerScripts) {
  ProcessResult depends = Tool({"dpkg-deb", "-f", kPackage, "Depends"});
  ASSERT_EQ(depends.status, 0) << depends.err;
  // A substring is enough, so version bounds do not matter and a renamed package such as
  // libodbc2t64 still satisfies libodbc2.
  for (const char* needed : {"unixodbc", "libsqliteodbc", "odbc-postgresql", "libodbc2", "adduser"})
    EXPECT_NE(depends.out.find(needed), std::string::npos) << needed << " in " << depends.out;

  // The listing has one entry a line with the path at the end. The search puts a blank before and
  // a newline after each path, so ./usr/bin/zemra is not satisfied by a longer name, nor by a
  // link, whose line goes on with an arrow and its target.
  ProcessResult files = Tool({"dpkg-deb", "-c", kPackage});
  ASSERT_EQ(files.status, 0) << files.err;
  std::vector<std::string> expected = {"./usr/bin/zemra", "./usr/share/man/man1/zemra.1.gz",
                                       "./usr/share/bash-completion/completions/zemra",
                                       "./usr/share/zemra/sample/product.sql", "./lib/systemd/system/zemra.service",
                                       "./etc/zemra/serve.env", "./usr/share/doc/zemra/copyright"};
  for (const char* lib : kLibraries) expected.push_back(std::string("./usr/lib/zemra/") + lib + ".so");
  for (const std::string& path : expected)
    EXPECT_NE(files.out.find(" " + path + "\n"), std::string::npos) << path;
  EXPECT_EQ(files.out.find("./var/"), std::string::npos) << "state is made by postinst, not shipped";

  const std::string control = m_dir.File("control");
  // Control files are not part of the -c listing; -e extracts them to a folder of their own.
  ASSERT_EQ(Tool({"dpkg-deb", "-e", kPackage, control}).status, 0);
  // Compared as a whole, so a second configuration file would fail here. dpkg keeps an
  // administrator's changes to the listed file on upgrade.
  EXPECT_EQ(ReadFile(control + "/conffiles"), "/etc/zemra/serve.env\n");
  for (const char* script : {"postinst", "prerm", "postrm"}) {
    // dpkg executes these scripts, so the execute bit matters; sh -n then parses them without
    // running a command.
    EXPECT_EQ(access((control + "/" + script).c_str(), X_OK), 0) << script;
    EXPECT_EQ(Tool({"/bin/sh", "-n", control + "/" + script}).status, 0) << script;
  }
  const std::string postinst = ReadFile(control + "/postinst"), prerm = ReadFile(control + "/prerm");
  // The scripts are only searched as text, because running them would change this machine's users
  // and registrations.
  EXPECT_NE(postinst.find("adduser --system"), std::string::npos);
  EXPECT_NE(postinst.find("/usr/bin/zemra register"), std::string::npos);
  EXPECT_NE(prerm.find("/usr/bin/zemra unregister"), std::string::npos);
}

TEST_F(Package, RunsFromAScratchRootWithTheRegistryOfThatRoot) {
  Unpack();
  const std::string zemra = m_root + "/usr/bin/zemra";
  // No ZEMRA_REGISTRY: the installed program picks the system registry of its own root.
  const std::map<std::string, std::string> env = {{"ZEMRA_REGISTRY", ""},
                                                  {"ZEMRA_REGLOG", ""},
                                                  {"ODBCINI", m_dir.File("odbc.ini")},
                                                  {"HOME", m_dir.Path()},
                                                  {"XDG_DATA_HOME", m_dir.File("xdg")}};
  // Every call shares this environment, whose home, data folder and ODBCINI lie in the test's
  // folder; unixODBC takes the user's data sources from the file ODBCINI names, so the real one is
  // not involved.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), zemra);
    return RunProcess(args, env, 120);
  };
  // Comes first because info and the component calls below depend on the registration. No library
  // is named: the program has to find those beside itself, and the paths it prints must lie under
  // the scratch root.
  ProcessResult r = run({"register"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* lib : kLibraries)
    EXPECT_NE(r.out.find("registered " + m_root + "/usr/lib/zemra/" + lib + ".so\n"), std::string::npos) << r.out;
  const std::string registry = m_root + "/var/lib/zemra/registry.reg";
  EXPECT_TRUE(Exists(registry));
  EXPECT_TRUE(Exists(m_root + "/var/lib/zemra/reg.txt"));  // the mail component's registration log
  // The per-user data folder was never created, so the registration went to the root's registry
  // alone.
  EXPECT_FALSE(Exists(m_dir.File("xdg")));

  r = run({"info"});
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind with position 0 is a prefix test: the registry's path has to be the very first line.
  EXPECT_EQ(r.out.rfind("registry: " + registry + "\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("ZEMRA.Export.1  " + m_root + "/usr/lib/zemra/ORLOExport.so"), std::string::npos) << r.out;
  EXPECT_EQ(run({"info", "ZEMRA.MailComponent"}).status, 0);

  // The demo's round trip on SQLite with the unpacked program and libraries.
  for (const char* db : {"product", "exchange", "roundtrip"})
    ASSERT_EQ(run({"dsn", "add", std::string("zemra_pkg_") + db, "--sqlite", m_dir.File(std::string(db) + ".db")}).status,
              0);
  // Only the product database gets the sample. The other two start without it, so a project in the
  // round trip database can only have come through the export and the import.
  ASSERT_EQ(run({"init-db", "--kind", "product", "--sample", "zemra_pkg_product"}).status, 0);
  ASSERT_EQ(run({"init-db", "--kind", "exchange", "zemra_pkg_exchange"}).status, 0);
  ASSERT_EQ(run({"init-db", "--kind", "product", "zemra_pkg_roundtrip"}).status, 0);
  r = run({"export", "--source", "zemra_pkg_product", "--dest", "zemra_pkg_exchange", "--project", "1"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The exchange project number printed here is the one that the import below passes as --project.
  EXPECT_EQ(r.out, "result 0: project copied and committed\nexchange project: 1\n");
  r = run({"import", "--source", "zemra_pkg_exchange", "--dest", "zemra_pkg_roundtrip", "--project", "1"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "RetVal 0: the project was imported and committed\nproject: 1\n");
  // Exit status 3 sets this outcome apart from success; the export of project 1 has already shown
  // that both databases work.
  EXPECT_EQ(run({"export", "--source", "zemra_pkg_product", "--dest", "zemra_pkg_exchange", "--project", "7"}).status,
            3);

  // Removal takes the registration back.
  ASSERT_EQ(run({"unregister"}).status, 0);
  r = run({"info"});
  EXPECT_EQ(r.out.find(m_root + "/usr/lib/zemra/"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(not registered)"), std::string::npos) << r.out;
}

TEST_F(Package, BashCompletesCommandsOptionsAndProgIds) {
  Unpack();
  // Calls the completion function as bash would. The word being completed is the last one, at
  // index count minus one: "ask zemra ex" has two words, so COMP_CWORD is 1 and points at "ex".
  // The replies are echoed on one line, joined by blanks.
  const std::string script = "source '" + m_root + "/usr/share/bash-completion/completions/zemra'\n"
                             "complete -p zemra\n"
                             "ask() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _zemra; echo \"${COMPREPLY[*]}\"; }\n"
                             "ask zemra ex\nask zemra export --q\nask zemra info ZEMRA.Ma\nask zemra help se\n";
  WriteFile(m_dir.File("complete.sh"), script);
  ProcessResult r = Tool({"/bin/bash", "--norc", m_dir.File("complete.sh")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // One line for each command of the script: the registration that complete -p prints, then the
  // answers for "ex", "--q", "ZEMRA.Ma" and "help se".
  EXPECT_EQ(r.out, "complete -F _zemra zemra\nexport\n--quiet\nZEMRA.MailComponent ZEMRA.MailComponent.1\nsendmail serve\n");
}

TEST_F(Package, IsCleanUnderLintian) {
  if (OnPath("lintian").empty()) GTEST_SKIP() << "lintian is not installed (scripts/setup installs it)";
  ProcessResult r = Tool({"lintian", "--fail-on", "error,warning", kPackage});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Besides the exit status, each error or warning line is reported as a failure of its own; lines
  // of other kinds, such as informational tags, pass.
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
}

TEST_F(Package, ServiceUnitIsHardenedAndVerifies) {
  Unpack();
  const std::string unit = ReadFile(m_root + "/lib/systemd/system/zemra.service");
  // Most entries end in a newline so that the whole value must match: CapabilityBoundingSet has to
  // be empty, which leaves the service no capabilities. ExecStart ends in a blank instead, leaving
  // the arguments open. The dash in EnvironmentFile lets the service start without that file.
  for (const char* line :
       {"User=zemra\n", "EnvironmentFile=-/etc/zemra/serve.env\n", "ExecStart=/usr/bin/zemra serve ",
        "NoNewPrivileges=yes\n", "ProtectSystem=strict\n", "ReadWritePaths=/var/lib/zemra\n", "PrivateTmp=yes\n",
        "ProtectHome=yes\n", "CapabilityBoundingSet=\n", "LimitNOFILE=8192\n"})
    EXPECT_NE(unit.find(line), std::string::npos) << line;
  // Both folders must lie below /var/lib/zemra, since ProtectSystem=strict makes the file system
  // read-only to the service apart from places such as ReadWritePaths.
  const std::string env = ReadFile(m_root + "/etc/zemra/serve.env");
  for (const char* setting : {"ZEMRA_LISTEN=", "ZEMRA_UPLOAD_DIR=/var/lib/zemra/", "ZEMRA_SPOOL_DIR=/var/lib/zemra/"})
    EXPECT_NE(env.find(setting), std::string::npos) << setting;

  // Only the verification is skipped; the text checks above have run by now.
  if (OnPath("systemd-analyze").empty()) GTEST_SKIP() << "systemd-analyze is not installed (scripts/setup installs it)";
  // The unit as installed, with its program where this root has it: verify checks that it exists.
  std::string copy = unit;
  const std::string program = "ExecStart=/usr/bin/zemra";
  // Only the program's path changes, so the arguments after it are verified as shipped.
  copy.replace(copy.find(program), program.size(), "ExecStart=" + m_root + "/usr/bin/zemra");
  const std::string checked = m_dir.File("zemra.service");
  WriteFile(checked, copy);
  // verify also looks up man pages that a unit names as documentation; MANPATH lets it find the
  // unpacked ones.
  ProcessResult r = Tool({"systemd-analyze", "verify", checked}, {{"MANPATH", m_root + "/usr/share/man"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // verify can warn and still exit with 0, so a message that mentions this unit counts as a
  // failure. Complaints about other units of the machine are let through.
  EXPECT_EQ(r.err.find("zemra.service"), std::string::npos) << r.err;
}

}  // namespace
