// The data sources as the driver manager sees them: the files it reads (`odbcinst -j`), whether it
// finds a DSN, the list of DSNs, and writing a system DSN through its own profile functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zemra::host {

// The user file (UserDataSourceFile) and the system file ($ODBCSYSINI, else the configured folder,
// and odbc.ini), as unixODBC reads them.
struct DataSourceFiles {
  std::string user;
  std::string system;
};
DataSourceFiles DataSourceFilesInUse();

// The file the driver manager reads user DSNs from, by its own rule: $ODBCINI; else .odbc.ini in
// the account's home folder from the password database, which $HOME does not change (a service,
// sudo with a kept environment, a container); $HOME only for an account without a home folder.
std::string UserDataSourceFile();

// "" when the driver manager finds the DSN with its Driver key, as a driver reads it; otherwise the
// reason, "SQLSTATE IM002: ..." naming the files it read. A driver whose DSN the driver manager
// cannot read would open a database of its own choosing (the SQLite driver: a temporary one).
std::string MissingDataSource(const std::string& dsn);

struct DataSourceEntry {
  std::string name;
  std::string driver;  // the driver's description or file, as the DSN names it
  bool system;         // from the system file
};
// Every DSN the driver manager lists, user DSNs first.
std::vector<DataSourceEntry> ListDataSources();

// Writes (or replaces) section name of the system file through the driver manager's profile
// functions, which rewrite the file in place: it keeps its owner and mode, and no lock file is
// made. Returns "" when written, otherwise the reason.
std::string WriteSystemDataSource(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace zemra::host
