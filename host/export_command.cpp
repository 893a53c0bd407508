// The export command: one ExportData call through the export component, created by ProgID and
// called by name as a page does, then the result code with its meaning.
#include "host/export_command.h"

#include <cstdio>

#include "export/export_result.h"
#include "host/automation_client.h"
#include "host/command_options.h"

namespace {

const char kUsage[] =
    "usage: zemra export --source DSN [--source-user USER] [--source-password PWD]\n"
    "                    --dest DSN [--dest-user USER] [--dest-password PWD] --project N\n"
    "  --source is the product database, --dest the exchange database;\n"
    "  passwords may also come from ZEMRA_SOURCE_PWD and ZEMRA_DEST_PWD\n";

int UsageError(const std::string& why) {
  std::fprintf(stderr, "zemra export: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int Failed(const AutomationError& e) {
  std::fprintf(stderr, "zemra export: %s (%s)\n", e.message.c_str(), HexHResult(e.hr).c_str());
  return 1;
}

}  // namespace

int RunExport(const std::vector<std::string>& args) {
  CommandOptions options;
  if (!ParseCommandOptions(args, "export",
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
  auto exporter = DispatchObject::Create("ZEMRA.Export", &error);
  if (!exporter) return Failed(error);
  CComVariant project(static_cast<LONG>(projectId));
  CComVariant result;
  if (FAILED(exporter->Call("ExportData",
                            {TextArgument(options.Get("--source")), TextArgument(options.Get("--source-user")),
                             TextArgument(PasswordOption(options, "--source-password", "ZEMRA_SOURCE_PWD")),
                             TextArgument(options.Get("--dest")), TextArgument(options.Get("--dest-user")),
                             TextArgument(PasswordOption(options, "--dest-password", "ZEMRA_DEST_PWD")), project},
                            &result, &error)))
    return Failed(error);
  const int code = result.intVal;
  std::printf("result %d: %s\n", code, ExportResultMeaning(code));
  return code == kExportOk ? 0 : 1;
}
