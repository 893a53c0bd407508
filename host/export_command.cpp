// The export command: one ExportData call through the export component, then the result code with
// its meaning. A result 0 means a copy or a project number that matched nothing; the product
// database, asked read-only, tells the two apart.
#include "host/export_command.h"

#include <cstdio>

#include "export/export_result.h"
#include "host/database_job.h"

namespace zemra::host {

using zemra::exporting::ExportResultMeaning;
using zemra::exporting::kExportOk;


const char kExportUsage[] =
    "usage: zemra export --source DSN [--source-user USER] [--source-password PWD]\n"
    "                    --dest DSN [--dest-user USER] [--dest-password PWD] --project N [--quiet]\n"
    "  --source is the product database, --dest the exchange database;\n"
    "  passwords may also come from ZEMRA_SOURCE_PWD and ZEMRA_DEST_PWD;\n"
    "  on a terminal a progress line shows on standard error unless --quiet is given\n"
    "  exit status: 0 copied, 1 failed, 2 usage error, 3 no such project in the product database,\n"
    "  4 a database could not be opened (connection or login), 5 the exchange database refused a write\n";

namespace {

const DatabaseJob kExport = {"export", kExportUsage, "ZEMRA.Export", "ExportData",
                             "SELECT count(*) FROM task WHERE proj_id = "};

}  // namespace

int RunExport(const std::vector<std::string>& args) {
  JobRun run;
  if (auto status = RunDatabaseJob(kExport, args, &run)) return *status;
  if (run.code != kExportOk) {
    std::fprintf(stderr, "%s\n", FailureLine("result", run.code, ExportResultMeaning(run.code), run.failure).c_str());
    return ExitStatusFor(run.failure);
  }
  std::string error;
  auto found = CountRows(run.source, "SELECT count(*) FROM project WHERE proj_id = " + std::to_string(run.project),
                         &error);
  if (!found) {
    std::printf("result 0: %s\n", ExportResultMeaning(run.code));
    std::fprintf(stderr, "zemra export: could not ask %s whether project %ld exists: %s\n", run.source.dsn.c_str(),
                 run.project, error.c_str());
    return 0;
  }
  if (*found == 0) {
    std::printf("result 0: no project %ld in the product database: nothing written\n", run.project);
    return kExitNothingCopied;
  }
  std::printf("result 0: project copied and committed\n");
  // The export numbers the exchange project one past the highest there; a later export may have
  // come in since, so the highest number is the one written only when nobody else exports at once.
  if (auto written = CountRows(run.dest, "SELECT max(ProjectID) FROM Project_Information", &error))
    std::printf("exchange project: %ld\n", *written);
  return 0;
}

}  // namespace zemra::host
