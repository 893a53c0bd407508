// `zemra init-db` and `zemra dsn`: create a database's tables through its data source, and write
// a user data source the way unixODBC keeps them, so a fresh machine gets working DSNs.
#pragma once

#include <string>
#include <vector>

namespace zemra::host {

// args are the words after "init-db" (a leading "init-db" is skipped too):
//   --kind product|exchange [--sample] DSN [UID [PWD]]
// A PWD not given comes from ZEMRA_DB_PWD (so it need not show in the process list). --sample also
// loads the sample project (product only). Returns 0 when done or --help was given, 1 when the database
// refused, 2 for a usage error.
int RunInitDb(const std::vector<std::string>& args);
extern const char kInitDbUsage[];  // "usage: zemra init-db ...", for --help and usage errors

// args are the words after "dsn" (a leading "dsn" is skipped too):
//   add NAME --sqlite FILE
//   add NAME --postgresql "host=H port=P dbname=D [user=U]"
// Writes (or replaces) the user DSN NAME where the driver manager reads user DSNs: $ODBCINI, else
// .odbc.ini in the account's home folder (the password database's, not $HOME); prints the file. A PostgreSQL DSN runs without
// per-statement savepoints and without the driver's communication log. Returns 0 when written or --help
// was given, 1 when the file could not be written, 2 for a usage error.
int RunDsn(const std::vector<std::string>& args);
extern const char kDsnUsage[];

}  // namespace zemra::host
