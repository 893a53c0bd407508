// `zemra export`: copies one product project into an exchange database from the command line and
// prints the export result code with its meaning.
#pragma once

#include <string>
#include <vector>

namespace zemra::host {

// args are the words after "export" (a leading "export" is skipped too):
//   --source DSN [--source-user U] [--source-password P] --dest DSN [--dest-user U]
//   [--dest-password P] --project N [--quiet]
// Passwords not given come from ZEMRA_SOURCE_PWD / ZEMRA_DEST_PWD. Prints "result N: meaning" on
// standard output. Returns 0 for result 0 with the project copied, 3 for result 0 when the product
// database holds no such project, 1 for any other result, 2 for a usage error.
int RunExport(const std::vector<std::string>& args);
extern const char kExportUsage[];  // for --help and usage errors

}  // namespace zemra::host
