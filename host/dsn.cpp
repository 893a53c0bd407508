// `zemra dsn add`: writes one user DSN into the odbc.ini that unixODBC reads for this user. The file
// is rewritten whole (a section of the same name replaced) under a lock and renamed into place, so a
// concurrent reader never sees half a file.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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
#include "host/db_commands.h"
#include "platform/odbc/connection_string.h"
#include "platform/settings/setting_reader.h"

namespace zemra::host {

using zemra::odbc::IsValidDataSourceName;

const char kDsnUsage[] =
    "usage: zemra dsn add NAME --sqlite FILE\n"
    "       zemra dsn add NAME --postgresql \"host=H port=P dbname=D [user=U]\"\n"
    "  writes (or replaces) the user DSN NAME in $ODBCINI, else in .odbc.ini in the account's home\n"
    "  folder, where the driver manager reads user DSNs\n";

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

// The account's home folder as the password database gives it ("" when it gives none).
std::string AccountHome() {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return "";
  return found->pw_dir;
}

// The file the driver manager reads user DSNs from, by its own rule: $ODBCINI; else .odbc.ini in
// the account's home folder from the password database, which $HOME does not change (a service,
// sudo with a kept environment, a container); $HOME only for an account without a home folder.
std::string IniPath() {
  if (auto ini = zemra::settings::Setting("ODBCINI")) return *ini;
  std::string home = AccountHome();
  if (home.empty()) home = zemra::settings::TextSetting("HOME", ".");
  return home + "/.odbc.ini";
}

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
    // The file may hold passwords of other DSNs: keep it private.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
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

int RunDsn(const std::vector<std::string>& args) {
  CommandOptions options;
  OptionRules rules;
  rules.valued = {"--sqlite", "--postgresql"};
  rules.words = true;  // add NAME
  if (!ParseCommandOptions(args, "dsn", rules, &options)) return Usage();
  if (options.help) {
    std::cout << kDsnUsage;
    return 0;
  }
  // "add NAME" and exactly one back end with its value.
  if (options.words.size() != 2 || options.words[0] != "add" || options.values.size() != 1 ||
      options.values.begin()->second.size() != 1)
    return Usage();
  const std::string& name = options.words[1];
  const std::string& kind = options.values.begin()->first;
  const std::string& value = options.values.begin()->second.front();
  if (!SafeName(name)) {
    std::cerr << "dsn: unusable data-source name\n";
    return 2;
  }

  std::string body;
  if (kind == "--sqlite") {
    if (value.empty() || !SafeValue(value)) return Usage();
    body = "Driver=" + Driver(kSqliteDrivers, 2, "SQLite3") + "\nDatabase=" + AbsolutePath(value) +
           "\nTimeout=10000\n";
  } else {  // --postgresql
    std::map<std::string, std::string> pg;
    if (!ParsePostgres(value, &pg)) return Usage();
    // Protocol 7.4-0: the driver sets no savepoint per statement, so a failed statement leaves the
    // transaction failed until the caller rolls back. CommLog/Debug 0: no log of the statements.
    body = "Driver=" + Driver(kPostgresDrivers, 2, "PostgreSQL Unicode") +
           "\nServername=" + pg["host"] + "\nPort=" + pg["port"] + "\nDatabase=" + pg["dbname"] +
           "\n" + (pg.count("user") ? "Username=" + pg["user"] + "\n" : "") +
           "Protocol=7.4-0\nCommLog=0\nDebug=0\n";
  }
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
