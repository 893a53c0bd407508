// `zemra dsn add`: writes one DSN. A user DSN goes into the odbc.ini that unixODBC reads for this
// user, rewritten whole (a section of the same name replaced) under a lock and renamed into place,
// so a concurrent reader never sees half a file; a system DSN goes into the file the driver manager
// reads for every account, through its own profile functions. `zemra dsn list`: what it finds.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "host/command_options.h"
#include "host/data_sources.h"
#include "host/db_commands.h"
#include "platform/odbc/connection_string.h"
#include "platform/settings/setting_reader.h"

namespace zemra::host {

using zemra::odbc::IsValidDataSourceName;

const char kDsnUsage[] =
    "usage: zemra dsn add NAME [--user | --system] --sqlite FILE\n"
    "       zemra dsn add NAME [--user | --system] --postgresql \"host=H port=P dbname=D [user=U]\"\n"
    "       zemra dsn list\n"
    "  add writes (or replaces) the DSN NAME: --user (the default) in $ODBCINI, else in .odbc.ini in\n"
    "  the account's home folder, where the driver manager reads user DSNs; --system in the file it\n"
    "  reads for every account (odbcinst -j: $ODBCSYSINI/odbc.ini, else /etc/odbc.ini), keeping\n"
    "  that file's owner and mode; a SQLite FILE must be in a folder that exists and can be written\n"
    "  list prints every DSN the driver manager finds, with its driver and its file\n"
    "  exit status: 0 done, 1 a file or folder that cannot be written, 2 usage error\n";

namespace {

const char* const kSqliteDrivers[] = {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                      "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"};
const char* const kPostgresDrivers[] = {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so",
                                        "/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so"};

int Usage() {
  std::cerr << kDsnUsage;
  return 2;
}

// The driver's file when it is installed where Debian puts it, else the name odbcinst.ini gives it.
std::string Driver(const char* const* paths, size_t count, const char* registeredName) {
  for (size_t i = 0; i < count; ++i)
    if (access(paths[i], R_OK) == 0) return paths[i];
  return registeredName;
}

// Line breaks would start new keys or sections; a ']' would end the section name early.
bool SafeValue(const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; }
bool SafeName(const std::string& v) {
  // The components open only names that IsValidDataSourceName accepts.
  return !v.empty() && SafeValue(v) && IsValidDataSourceName(v) &&
         !std::isspace(static_cast<unsigned char>(v.front())) &&
         !std::isspace(static_cast<unsigned char>(v.back()));
}

std::string IniPath() { return UserDataSourceFile(); }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns text without the section [name] (compared without regard to case, as unixODBC does).
std::string WithoutSection(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string out, line;
  bool skipping = false;
  while (std::getline(in, line)) {
    std::string trimmed = line;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    if (!trimmed.empty() && trimmed[0] == '[') {
      size_t close = trimmed.find(']');
      skipping = close != std::string::npos && Lower(trimmed.substr(1, close - 1)) == Lower(name);
    }
    if (!skipping) out += line + "\n";
  }
  return out;
}

bool WriteSection(const std::string& name, const std::string& body) {
  std::string path = IniPath();
  std::string lockPath = path + ".lock";
  int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    std::cerr << "dsn: cannot lock " << lockPath << "\n";
    return false;
  }
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  text = WithoutSection(text, name);
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
    text.pop_back();
  if (!text.empty()) text += "\n";
  text += "[" + name + "]\n" + body;

  std::string temp = path + ".tmp" + std::to_string(getpid());
  bool ok = false;
  {
    // A new file may come to hold passwords of other DSNs: it is private. A file that exists keeps
    // its owner and mode, which whoever shares it chose.
    struct stat existing;
    const bool exists = stat(path.c_str(), &existing) == 0;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      if (exists) static_cast<void>(fchmod(fd, existing.st_mode & 07777));
      if (exists && (existing.st_uid != geteuid() || existing.st_gid != getegid()))
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
          // Only root may give a file away; anyone else's rewrite is then theirs, as before.
        }
      ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ok = (fsync(fd) == 0) && ok;
      close(fd);
    }
  }
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    std::cerr << "dsn: cannot write " << path << "\n";
  }
  flock(lock, LOCK_UN);
  close(lock);
  return ok;
}

std::string AbsolutePath(const std::string& file) {
  if (!file.empty() && file[0] == '/') return file;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return file;
  return std::string(buf) + "/" + file;
}

// "host=H port=P dbname=D [user=U]" into its words; false on an unknown key or a bad word.
bool ParsePostgres(const std::string& spec, std::map<std::string, std::string>* out) {
  std::istringstream words(spec);
  std::string word;
  while (words >> word) {
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key != "host" && key != "port" && key != "dbname" && key != "user") return false;
    if (value.empty() || !SafeValue(value)) return false;
    (*out)[key] = value;
  }
  return out->count("host") && out->count("port") && out->count("dbname");
}

}  // namespace

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Why a SQLite database cannot be made at file: its folder is missing, no folder, or cannot be
// written by this account (the driver creates the file and its journal beside it); "" when it can.
std::string SqliteFolderProblem(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return "the folder " + folder + " does not exist";
  if (!S_ISDIR(st.st_mode)) return folder + " is no folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder + " cannot be written by this account";
  return "";
}

int ListDsns() {
  const DataSourceFiles files = DataSourceFilesInUse();
  for (const DataSourceEntry& entry : ListDataSources())
    std::cout << entry.name << "\t" << entry.driver << "\t" << (entry.system ? files.system : files.user) << "\n";
  return 0;
}

}  // namespace

int RunDsn(const std::vector<std::string>& args) {
  CommandOptions options;
  OptionRules rules;
  rules.valued = {"--sqlite", "--postgresql"};
  rules.flags = {"--user", "--system"};
  rules.words = true;  // add NAME, list
  if (!ParseCommandOptions(args, "dsn", rules, &options)) return Usage();
  if (options.help) {
    std::cout << kDsnUsage;
    return 0;
  }
  if (options.words.size() == 1 && options.words[0] == "list" && options.values.empty() &&
      options.flagsGiven.empty())
    return ListDsns();
  // "add NAME", at most one of --user and --system, and exactly one back end with its value.
  if (options.words.size() != 2 || options.words[0] != "add" || options.values.size() != 1 ||
      options.values.begin()->second.size() != 1 || options.flagsGiven.size() > 1)
    return Usage();
  const bool system = options.Has("--system");
  const std::string& name = options.words[1];
  const std::string& kind = options.values.begin()->first;
  const std::string& value = options.values.begin()->second.front();
  if (!SafeName(name)) {
    std::cerr << "dsn: unusable data-source name\n";
    return 2;
  }

  Keys keys;
  if (kind == "--sqlite") {
    if (value.empty() || !SafeValue(value)) return Usage();
    const std::string database = AbsolutePath(value);
    if (std::string problem = SqliteFolderProblem(database); !problem.empty()) {
      std::cerr << "dsn: cannot use " << database << ": " << problem << "\n";
      return 1;
    }
    keys = {{"Driver", Driver(kSqliteDrivers, 2, "SQLite3")}, {"Database", database}, {"Timeout", "10000"}};
  } else {  // --postgresql
    std::map<std::string, std::string> pg;
    if (!ParsePostgres(value, &pg)) return Usage();
    // Protocol 7.4-0: the driver sets no savepoint per statement, so a failed statement leaves the
    // transaction failed until the caller rolls back. CommLog/Debug 0: no log of the statements.
    keys = {{"Driver", Driver(kPostgresDrivers, 2, "PostgreSQL Unicode")},
            {"Servername", pg["host"]},
            {"Port", pg["port"]},
            {"Database", pg["dbname"]}};
    if (pg.count("user")) keys.emplace_back("Username", pg["user"]);
    keys.insert(keys.end(), {{"Protocol", "7.4-0"}, {"CommLog", "0"}, {"Debug", "0"}});
  }

  if (system) {
    const std::string problem = WriteSystemDataSource(name, keys);
    if (!problem.empty()) {
      std::cerr << "dsn: " << problem << "\n";
      return 1;
    }
    std::cout << "dsn: " << name << " written to " << DataSourceFilesInUse().system << "\n";
    return 0;
  }
  std::string body;
  for (const auto& [key, text] : keys) body += key + "=" + text + "\n";
  if (!WriteSection(name, body)) return 1;
  const std::string path = IniPath();
  std::cout << "dsn: " << name << " written to " << path << "\n";
  const auto home = zemra::settings::Setting("HOME");
  if (!zemra::settings::Setting("ODBCINI") && home && path != *home + "/.odbc.ini")
    std::cout << "dsn: (the driver manager reads user DSNs from the account's home folder, not from $HOME="
              << *home << "; set ODBCINI to choose another file)\n";
  return 0;
}

}  // namespace zemra::host
