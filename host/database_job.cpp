// Options and the one job call of the database commands.
#include "host/database_job.h"

#include <cstdio>

#include "host/command_options.h"

int ReportFailure(const char* command, const AutomationError& error) {
  std::fprintf(stderr, "zemra %s: %s (%s)\n", command, error.message.c_str(), HexHResult(error.hr).c_str());
  return 1;
}

std::optional<int> RunDatabaseJob(const DatabaseJob& job, const std::vector<std::string>& args, int* code,
                                  std::optional<DispatchObject>* object) {
  CommandOptions options;
  auto usageError = [&](const std::string& why) {
    std::fprintf(stderr, "zemra %s: %s\n%s", job.command, why.c_str(), job.usage);
    return 2;
  };
  if (!ParseCommandOptions(args, job.command,
                           {"--source", "--source-user", "--source-password", "--dest", "--dest-user",
                            "--dest-password", "--project"},
                           {"--source", "--dest", "--project"}, &options))
    return usageError(options.error);
  if (options.help) {
    std::fputs(job.usage, stdout);
    return 0;
  }
  long projectId = 0;
  if (!ParseInt32(options.Get("--project"), &projectId)) return usageError("--project needs a whole number");

  AutomationError error{S_OK, ""};
  *object = DispatchObject::Create(job.progId, &error);
  if (!*object) return ReportFailure(job.command, error);
  CComVariant project(static_cast<LONG>(projectId));
  CComVariant result;
  if (FAILED((*object)->Call(job.member,
                             {TextArgument(options.Get("--source")), TextArgument(options.Get("--source-user")),
                              TextArgument(PasswordOption(options, "--source-password", "ZEMRA_SOURCE_PWD")),
                              TextArgument(options.Get("--dest")), TextArgument(options.Get("--dest-user")),
                              TextArgument(PasswordOption(options, "--dest-password", "ZEMRA_DEST_PWD")), project},
                             &result, &error)))
    return ReportFailure(job.command, error);
  *code = result.intVal;
  return std::nullopt;
}
