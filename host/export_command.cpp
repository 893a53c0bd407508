// The export command: one ExportData call through the export component, then the result code with
// its meaning.
#include "host/export_command.h"

#include <cstdio>

#include "export/export_result.h"
#include "host/database_job.h"

namespace {

const DatabaseJob kExport = {
    "export",
    "usage: zemra export --source DSN [--source-user USER] [--source-password PWD]\n"
    "                    --dest DSN [--dest-user USER] [--dest-password PWD] --project N\n"
    "  --source is the product database, --dest the exchange database;\n"
    "  passwords may also come from ZEMRA_SOURCE_PWD and ZEMRA_DEST_PWD\n",
    "ZEMRA.Export", "ExportData"};

}  // namespace

int RunExport(const std::vector<std::string>& args) {
  int code = 0;
  std::optional<DispatchObject> exporter;
  if (auto status = RunDatabaseJob(kExport, args, &code, &exporter)) return *status;
  std::printf("result %d: %s\n", code, ExportResultMeaning(code));
  return code == kExportOk ? 0 : 1;
}
