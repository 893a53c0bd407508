// The driver manager's own view of the data sources, through its installer library.
#include "host/data_sources.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/odbc/dsn_profile.h"
#include "platform/settings/setting_reader.h"

namespace zemra::host {

using zemra::odbc::ProfileValue;

namespace {

// The type of the installer library's odbcinst_system_file_path, which gives the folder that
// `odbcinst -j` prints: the library exports it but declares it only for its own sources.
using FileNameFn = char* (*)(char* buffer);

// Room for a path as the installer library writes it (its own buffers are FILENAME_MAX long).
constexpr size_t kPathMax = 4096 + 1;

// The driver manager's installer library, loaded for one use and let go again. It is not linked
// into the program: a driver that finds it loaded already uses that copy, which keeps every answer
// it once read for the rest of the process, so a driver would read a DSN as it was before a
// rewrite; loaded privately here, it is gone again before any driver asks.
class InstallerLibrary {
 public:
  InstallerLibrary() : m_handle(dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL)) {}
  ~InstallerLibrary() {
    if (m_handle != nullptr) {
      // Back to the mode every other caller expects.
      if (auto setMode = Get<decltype(&SQLSetConfigMode)>("SQLSetConfigMode")) setMode(ODBC_BOTH_DSN);
      dlclose(m_handle);
    }
  }
  InstallerLibrary(const InstallerLibrary&) = delete;
  InstallerLibrary& operator=(const InstallerLibrary&) = delete;

  // The library's function of that name, or null (no library, or no such function).
  template <class F>
  F Get(const char* name) const {
    return m_handle == nullptr ? nullptr : reinterpret_cast<F>(dlsym(m_handle, name));
  }

 private:
  void* m_handle;
};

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

// Why the account cannot write file: its own or, when it does not exist, its folder's reason.
std::string WriteProblem(const std::string& file) {
  if (access(file.c_str(), W_OK) == 0) return "";
  if (errno != ENOENT) return std::strerror(errno);
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  if (access(folder.c_str(), W_OK | X_OK) == 0) return "";
  return std::string(std::strerror(errno)) + " (the folder " + folder + ")";
}

}  // namespace

std::string UserDataSourceFile() {
  if (auto ini = zemra::settings::Setting("ODBCINI")) return *ini;
  std::string home = AccountHome();
  if (home.empty()) home = zemra::settings::TextSetting("HOME", ".");
  return home + "/.odbc.ini";
}

DataSourceFiles DataSourceFilesInUse() {
  // unixODBC's own defaults when its library cannot be asked.
  DataSourceFiles files{UserDataSourceFile(), "/etc/odbc.ini"};
  InstallerLibrary installer;
  char path[kPathMax] = {0};
  // The system file name the library gives is its driver list's; the data sources are beside it.
  if (auto systemPath = installer.Get<FileNameFn>("odbcinst_system_file_path"))
    files.system = std::string(systemPath(path)) + "/odbc.ini";
  return files;
}

std::string MissingDataSource(const std::string& dsn) {
  // Read by hand, by the driver manager's rules: its installer library keeps what it once read for
  // the rest of the process, so asking it here would hide a later rewrite of the files.
  const DataSourceFiles files = DataSourceFilesInUse();
  const bool userReadable = access(files.user.c_str(), R_OK) == 0;
  // The driver manager passes over a user file that this account can read but not write.
  const bool userSkipped = userReadable && access(files.user.c_str(), W_OK) != 0;
  if (userReadable && !userSkipped && ProfileValue(files.user, dsn, "Driver").value_or("") != "") return "";
  if (ProfileValue(files.system, dsn, "Driver").value_or("") != "") return "";
  std::string reason = "SQLSTATE IM002: data source " + dsn + " not found in " + files.user + " or " + files.system;
  if (userSkipped && ProfileValue(files.user, dsn, "Driver"))
    reason += " (the driver manager skips " + files.user + ", which this account cannot write)";
  return reason;
}

std::vector<DataSourceEntry> ListDataSources() {
  std::vector<DataSourceEntry> list;
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return list;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  for (const SQLUSMALLINT first : {SQLUSMALLINT{SQL_FETCH_FIRST_USER}, SQLUSMALLINT{SQL_FETCH_FIRST_SYSTEM}}) {
    SQLUSMALLINT direction = first;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR driver[1024];
    SQLSMALLINT nameLength = 0, driverLength = 0;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, driver, sizeof driver,
                                        &driverLength))) {
      list.push_back({reinterpret_cast<char*>(name), reinterpret_cast<char*>(driver),
                      first == SQL_FETCH_FIRST_SYSTEM});
      direction = SQL_FETCH_NEXT;
    }
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return list;
}

std::string WriteSystemDataSource(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& keys) {
  const std::string file = DataSourceFilesInUse().system;
  if (std::string problem = WriteProblem(file); !problem.empty()) return "cannot write " + file + ": " + problem;
  // The profile writer rewrites a file but makes none. A new system file is readable by every
  // account, which is what it is for; no DSN that zemra writes holds a password.
  if (access(file.c_str(), F_OK) != 0) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return "cannot create " + file + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
  }
  InstallerLibrary installer;
  auto setMode = installer.Get<decltype(&SQLSetConfigMode)>("SQLSetConfigMode");
  auto write = installer.Get<decltype(&SQLWritePrivateProfileString)>("SQLWritePrivateProfileString");
  auto installerError = installer.Get<decltype(&SQLInstallerError)>("SQLInstallerError");
  if (setMode == nullptr || write == nullptr || installerError == nullptr)
    return "cannot write " + file + ": the driver manager's installer library (libodbcinst.so.2) is missing";
  setMode(ODBC_SYSTEM_DSN);
  // A section of the same name goes first, so that no key of the old DSN survives in the new one
  // (in a file that does not exist yet there is none, and the library says it failed).
  write(name.c_str(), nullptr, nullptr, "odbc.ini");
  bool ok = true;
  for (const auto& [key, value] : keys) ok = ok && write(name.c_str(), key.c_str(), value.c_str(), "odbc.ini") != 0;
  if (ok) return "";
  DWORD code = 0;
  char message[SQL_MAX_MESSAGE_LENGTH] = {0};
  WORD length = 0;
  installerError(1, &code, message, sizeof message, &length);
  return "cannot write " + file + ": " + (message[0] != '\0' ? message : "the driver manager refused");
}

}  // namespace zemra::host
