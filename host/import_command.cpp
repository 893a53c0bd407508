// The import command: argument parsing, then one Importer run and its report.
#include "host/import_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "import/import_result.h"
#include "import/importer.h"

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

void PrintList(const char* name, const std::string& list) {
  if (!list.empty()) std::printf("%s: %s\n", name, list.c_str());
}

}  // namespace

int RunImport(const std::vector<std::string>& args) {
  static const char* const kOptions[] = {"--source", "--source-user", "--source-password",
                                         "--dest",   "--dest-user",   "--dest-password",
                                         "--project"};
  std::map<std::string, std::string> values;
  std::size_t i = (!args.empty() && args[0] == "import") ? 1 : 0;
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
  if (!values.count("--project")) return UsageError("--project is missing");
  long projectId = 0;
  if (!ParseProjectId(values["--project"], &projectId)) {
    return UsageError("--project needs a whole number");
  }

  // The environment is the place for passwords (a command line is visible to every user of the
  // machine); an option only overrides it.
  std::string sourcePwd = values.count("--source-password") ? values["--source-password"]
                                                            : FromEnvironment("ZEMRA_SOURCE_PWD");
  std::string destPwd = values.count("--dest-password") ? values["--dest-password"]
                                                        : FromEnvironment("ZEMRA_DEST_PWD");

  Importer importer;
  int retVal = importer.ImportToORLO(values["--source"], values["--source-user"], sourcePwd,
                                     values["--dest"], values["--dest-user"], destPwd, projectId);
  std::printf("RetVal %d: %s\n", retVal, ImportResultMeaning(retVal));
  std::printf("project: %ld\n", importer.ZARareID());
  PrintList("NullCalName", importer.NullCalName());
  PrintList("DupCalName", importer.DupCalName());
  PrintList("NullResName", importer.NullResName());
  PrintList("DupResName", importer.DupResName());
  return retVal == 0 ? 0 : 1;
}
