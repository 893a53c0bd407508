// The import command: one ImportToORLO call through the import component, then RetVal with its
// meaning, the project number and the report lists that are not empty. A RetVal 0 means a copy or a
// project number that matched nothing; whether the product database now holds the new project
// (ZARareID), asked read-only, tells the two apart.
#include "host/import_command.h"

#include <cstdio>
#include <cstdlib>

#include "host/database_job.h"
#include "import/import_result.h"

namespace zemra::host {

using zemra::com::CComVariant;
using zemra::importing::ImportResultMeaning;
using zemra::importing::kImportOk;


// RunImport hands the option words to RunDatabaseJob, which either ends the command with a status
// of its own or fills a JobRun with the component object and the result code. It then asks that
// same object for the new project number, checks the number against the destination when the code
// reports success, and only afterwards prints the outcome and the name lists.
const char kImportUsage[] =
    "usage: zemra import --source DSN [--source-user USER] [--source-password PWD]\n"
    "                    --dest DSN [--dest-user USER] [--dest-password PWD] --project N [--quiet]\n"
    "  --source is the exchange database, --dest the product database;\n"
    "  passwords may also come from ZEMRA_SOURCE_PWD and ZEMRA_DEST_PWD;\n"
    "  on a terminal a progress line shows on standard error unless --quiet is given\n"
    "  exit status: 0 imported, 1 failed, 2 usage error, 3 no such project in the exchange database,\n"
    "  4 a database could not be opened (connection or login), 5 the product database refused a write\n";

namespace {

const DatabaseJob kImport = {"import", kImportUsage, "ZEMRA.Import", "ImportToORLO",
                             "SELECT count(*) FROM task_information WHERE projectid = "};

}  // namespace

int RunImport(const std::vector<std::string>& args) {
  JobRun run;
  if (auto status = RunDatabaseJob(kImport, args, &run)) return *status;
  AutomationError error{S_OK, ""};
  CComVariant number;
  // Read before the code is examined, because the check below needs the number and the project
  // line prints it for a failed import as well.
  if (FAILED(run.object->Call("ZARareID", {}, &number, &error))) return ReportFailure("import", error);
  const std::string newProject = ResultText(number).value_or("");

  if (run.code == kImportOk) {
    std::string why;
    // Text with no leading number converts to 0, and found is then 0 without a query; "42" makes
    // the query end in "proj_id = 42".
    const long id = std::strtol(newProject.c_str(), nullptr, 10);
    auto found = id > 0 ? CountRows(run.dest, "SELECT count(*) FROM project WHERE proj_id = " + std::to_string(id),
                                    &why)
                        : std::optional<long>(0);
    // An empty found means the question itself failed, which is not proof of a missing project:
    // that case only warns below and still reports RetVal 0 as success.
    if (found && *found == 0) {
      std::printf("RetVal 0: no project %ld in the exchange database: nothing imported\n", run.project);
      return kExitNothingCopied;
    }
    if (!found)
      std::fprintf(stderr, "zemra import: could not ask %s whether project %s exists: %s\n", run.dest.dsn.c_str(),
                   newProject.c_str(), why.c_str());
  }
  if (run.code == kImportOk)
    std::printf("RetVal 0: %s\n", ImportResultMeaning(run.code));
  else
    std::fprintf(stderr, "%s\n", FailureLine("RetVal", run.code, ImportResultMeaning(run.code), run.failure).c_str());
  std::printf("project: %s\n", newProject.c_str());
  // The strings are the member names passed to Call, and they double as the printed labels. A
  // failed import gets here too, so its lists are shown before the exit status is chosen.
  for (const char* list : {"NullCalName", "DupCalName", "NullResName", "DupResName"}) {
    CComVariant names;
    if (FAILED(run.object->Call(list, {}, &names, &error))) return ReportFailure("import", error);
    std::string text = ResultText(names).value_or("");
    if (!text.empty()) std::printf("%s: %s\n", list, text.c_str());
  }
  return run.code == kImportOk ? 0 : ExitStatusFor(run.failure);
}

}  // namespace zemra::host
