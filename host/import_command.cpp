// The import command: one ImportToORLO call through the import component, then RetVal with its
// meaning, the project number and the report lists that are not empty.
#include "host/import_command.h"

#include <cstdio>

#include "host/database_job.h"
#include "import/import_result.h"

namespace {

const DatabaseJob kImport = {
    "import",
    "usage: zemra import --source DSN [--source-user USER] [--source-password PWD]\n"
    "                    --dest DSN [--dest-user USER] [--dest-password PWD] --project N\n"
    "  --source is the exchange database, --dest the product database;\n"
    "  passwords may also come from ZEMRA_SOURCE_PWD and ZEMRA_DEST_PWD\n",
    "ZEMRA.Import", "ImportToORLO"};

}  // namespace

int RunImport(const std::vector<std::string>& args) {
  int code = 0;
  std::optional<DispatchObject> importer;
  if (auto status = RunDatabaseJob(kImport, args, &code, &importer)) return *status;
  std::printf("RetVal %d: %s\n", code, ImportResultMeaning(code));
  AutomationError error{S_OK, ""};
  CComVariant number;
  if (FAILED(importer->Call("ZARareID", {}, &number, &error))) return ReportFailure("import", error);
  std::printf("project: %s\n", ResultText(number).value_or("").c_str());
  for (const char* list : {"NullCalName", "DupCalName", "NullResName", "DupResName"}) {
    CComVariant names;
    if (FAILED(importer->Call(list, {}, &names, &error))) return ReportFailure("import", error);
    std::string text = ResultText(names).value_or("");
    if (!text.empty()) std::printf("%s: %s\n", list, text.c_str());
  }
  return code == 0 ? 0 : 1;
}
