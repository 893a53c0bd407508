// Options, the one job call of the database commands with its progress line, and their count
// queries.
#include "host/database_job.h"

#include <cstdio>
#include <cstdlib>

#include "host/command_options.h"
#include "host/data_sources.h"
#include "host/job_progress.h"
#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"

namespace zemra::host {

using zemra::com::CComVariant;
using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;


int ReportFailure(const char* command, const AutomationError& error) {
  std::fprintf(stderr, "zemra %s: %s (%s)\n", command, error.message.c_str(), HexHResult(error.hr).c_str());
  return 1;
}

std::optional<long> CountRows(const JobDatabase& db, const std::string& query, std::string* error) {
  try {
    CDatabase connection;
    // The three apart, as the job itself opened them: a password holding ";Database=..." must not
    // point the count at another file.
    connection.OpenDataSource(db.dsn, db.user, db.password, CDatabase::noOdbcDialog);
    CRecordset count(&connection);
    count.Open(CRecordset::forwardOnly, query.c_str());
    std::string text;
    if (!count.IsEOF()) count.GetFieldValue(0, text);
    count.Close();
    connection.Close();
    return std::strtol(text.c_str(), nullptr, 10);
  } catch (const CDBException& e) {
    if (error != nullptr) *error = e.m_strSqlState + " " + e.m_strError;
    return std::nullopt;
  }
}

std::optional<int> RunDatabaseJob(const DatabaseJob& job, const std::vector<std::string>& args, JobRun* run) {
  CommandOptions options;
  const OptionRules rules = {{"--source", "--source-user", "--source-password", "--dest", "--dest-user",
                              "--dest-password", "--project"},
                             {"--quiet", "-q"},
                             {"--source", "--dest", "--project"}};
  if (!ParseCommandOptions(args, job.command, rules, &options))
    return UsageError(job.command, options.error, job.usage);
  if (options.help) {
    std::fputs(job.usage, stdout);
    return 0;
  }
  const bool quiet = options.Has("--quiet") || options.Has("-q");
  if (!ParseInt32(options.Get("--project"), &run->project))
    return UsageError(job.command, "--project needs a whole number", job.usage);
  run->source = {options.Get("--source"), options.Get("--source-user"),
                 PasswordOption(options, "--source-password", "ZEMRA_SOURCE_PWD")};
  run->dest = {options.Get("--dest"), options.Get("--dest-user"),
               PasswordOption(options, "--dest-password", "ZEMRA_DEST_PWD")};

  // A DSN that the driver manager cannot read would leave its driver to open a database of its own
  // choosing; neither side is handed to the component then.
  for (const auto& [option, db] : {std::pair{"--source", &run->source}, std::pair{"--dest", &run->dest}}) {
    if (std::string missing = MissingDataSource(db->dsn); !missing.empty()) {
      std::fprintf(stderr, "zemra %s: %s %s: %s\n", job.command, option, db->dsn.c_str(), missing.c_str());
      return kExitCannotConnect;
    }
  }

  AutomationError error{S_OK, ""};
  run->object = DispatchObject::Create(job.progId, &error);
  if (!run->object) return ReportFailure(job.command, error);
  CComVariant result;
  HRESULT hr;
  {
    const std::string project = std::to_string(run->project);
    const JobDatabase source = run->source;
    const std::string taskCount = job.taskCountQuery + project;
    JobProgress progress(
        std::string("zemra ") + job.command + ": project " + project + " from " + source.dsn + " to " + run->dest.dsn,
        [source, taskCount]() -> std::string {
          auto tasks = CountRows(source, taskCount, nullptr);
          return tasks ? std::to_string(*tasks) + (*tasks == 1 ? " task" : " tasks") : "";
        },
        !quiet);
    hr = run->object->Call(job.member,
                    {TextArgument(run->source.dsn), TextArgument(run->source.user),
                     TextArgument(run->source.password), TextArgument(run->dest.dsn), TextArgument(run->dest.user),
                     TextArgument(run->dest.password), CComVariant(static_cast<LONG>(run->project))},
                    &result, &error);
  }
  if (FAILED(hr)) return ReportFailure(job.command, error);
  run->code = result.intVal;
  run->failure = TakeComponentFailure();
  return std::nullopt;
}

}  // namespace zemra::host
