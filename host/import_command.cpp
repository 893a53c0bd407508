// The import command: one ImportToORLO call through the import component, created by ProgID and
// called by name as a page does, then RetVal, the project number and the report lists.
#include "host/import_command.h"

#include <cstdio>

#include "host/automation_client.h"
#include "host/command_options.h"
#include "import/import_result.h"

namespace {

const char kUsage[] =
    "usage: zemra import --source DSN [--source-user USER] [--source-password PWD]\n"
    "                    --dest DSN [--dest-user USER] [--dest-password PWD] --project N\n"
    "  --source is the exchange database, --dest the product database;\n"
    "  passwords may also come from ZEMRA_SOURCE_PWD and ZEMRA_DEST_PWD\n";

int UsageError(const std::string& why) {
  std::fprintf(stderr, "zemra import: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int Failed(const AutomationError& e) {
  std::fprintf(stderr, "zemra import: %s (%s)\n", e.message.c_str(), HexHResult(e.hr).c_str());
  return 1;
}

}  // namespace

int RunImport(const std::vector<std::string>& args) {
  CommandOptions options;
  if (!ParseCommandOptions(args, "import",
                           {"--source", "--source-user", "--source-password", "--dest", "--dest-user",
                            "--dest-password", "--project"},
                           {"--source", "--dest", "--project"}, &options))
    return UsageError(options.error);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  long projectId = 0;
  if (!ParseInt32(options.Get("--project"), &projectId)) return UsageError("--project needs a whole number");

  AutomationError error{S_OK, ""};
  auto importer = DispatchObject::Create("ZEMRA.Import", &error);
  if (!importer) return Failed(error);
  CComVariant project(static_cast<LONG>(projectId));
  CComVariant retVal;
  if (FAILED(importer->Call("ImportToORLO",
                            {TextArgument(options.Get("--source")), TextArgument(options.Get("--source-user")),
                             TextArgument(PasswordOption(options, "--source-password", "ZEMRA_SOURCE_PWD")),
                             TextArgument(options.Get("--dest")), TextArgument(options.Get("--dest-user")),
                             TextArgument(PasswordOption(options, "--dest-password", "ZEMRA_DEST_PWD")), project},
                            &retVal, &error)))
    return Failed(error);
  const int code = retVal.intVal;
  std::printf("RetVal %d: %s\n", code, ImportResultMeaning(code));
  CComVariant number;
  if (FAILED(importer->Call("ZARareID", {}, &number, &error))) return Failed(error);
  std::printf("project: %s\n", ResultText(number).value_or("").c_str());
  for (const char* list : {"NullCalName", "DupCalName", "NullResName", "DupResName"}) {
    CComVariant names;
    if (FAILED(importer->Call(list, {}, &names, &error))) return Failed(error);
    std::string text = ResultText(names).value_or("");
    if (!text.empty()) std::printf("%s: %s\n", list, text.c_str());
  }
  return code == 0 ? 0 : 1;
}
