// The export command: argument parsing, then one Exporter run.
#include "host/export_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "export/export_result.h"
#include "export/exporter.h"

namespace {

const char kUsage[] =
    "usage: zemra export --source DSN [--source-user USER] [--source-password PWD]\n"
    "                    --dest DSN [--dest-user USER] [--dest-password PWD] --project N\n"
    "  passwords may also come from ZEMRA_SOURCE_PWD and ZEMRA_DEST_PWD\n";

int UsageError(const std::string& why) {
  std::fprintf(stderr, "zemra export: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Returns true and sets *out for a whole decimal number in the 32-bit range.
bool ParseProjectId(const std::string& text, long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < -2147483648LL || v > 2147483647LL) return false;
  *out = static_cast<long>(v);
  return true;
}

std::string FromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

int RunExport(const std::vector<std::string>& args) {
  static const char* const kOptions[] = {"--source",      "--source-user",   "--source-password",
                                         "--dest",        "--dest-user",     "--dest-password",
                                         "--project"};
  std::map<std::string, std::string> values;
  std::size_t i = (!args.empty() && args[0] == "export") ? 1 : 0;
  for (; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--help" || word == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    bool known = false;
    for (const char* option : kOptions) known = known || word == option;
    if (!known) return UsageError("unknown argument '" + word + "'");
    if (i + 1 >= args.size()) return UsageError(word + " needs a value");
    values[word] = args[++i];
  }
  if (!values.count("--source")) return UsageError("--source is missing");
  if (!values.count("--dest")) return UsageError("--dest is missing");
  long projectId = 0;
  if (!values.count("--project")) return UsageError("--project is missing");
  if (!ParseProjectId(values["--project"], &projectId))
    return UsageError("--project needs a whole number");

  // A password on the command line is visible to every user of the machine; the environment is
  // the place for it, the option only overrides it.
  std::string sourcePwd = values.count("--source-password") ? values["--source-password"]
                                                            : FromEnvironment("ZEMRA_SOURCE_PWD");
  std::string destPwd = values.count("--dest-password") ? values["--dest-password"]
                                                        : FromEnvironment("ZEMRA_DEST_PWD");

  Exporter exporter;
  int result = exporter.ExportData(values["--source"], values["--source-user"], sourcePwd,
                                   values["--dest"], values["--dest-user"], destPwd, projectId);
  std::printf("result %d: %s\n", result, ExportResultMeaning(result));
  return result == kExportOk ? 0 : 1;
}
