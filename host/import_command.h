// `zemra import`: copies one project of an exchange database into the product database from the
// command line and prints RetVal with its meaning, the new project number and the report lists.
#pragma once

#include <string>
#include <vector>

namespace zemra::host {

// args are the words after "import" (a leading "import" is skipped too):
//   --source DSN [--source-user U] [--source-password P] --dest DSN [--dest-user U]
//   [--dest-password P] --project N [--quiet]
// source is the exchange database, dest the product database. Passwords not given come from
// ZEMRA_SOURCE_PWD / ZEMRA_DEST_PWD. Returns 0 for RetVal 0 with the project imported, 3 for RetVal 0
// when the exchange database held no such project, 1 for any other RetVal, 2 for a usage error.
int RunImport(const std::vector<std::string>& args);
extern const char kImportUsage[];  // for --help and usage errors

}  // namespace zemra::host
