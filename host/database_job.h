// What the export and import commands share: their options, one call of the component's job
// method (ExportData, ImportToORLO) with the six connection texts and the project number, made by
// ProgID and by name as a page does, with a progress line on a terminal, and the read-only count
// queries through which the commands tell a copied project from a project number that matched
// nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/automation_client.h"
#include "host/component_failure.h"

namespace zemra::host {

// Exit status of a job that returned 0 but copied nothing: no such project in the source.
constexpr int kExitNothingCopied = 3;

struct DatabaseJob {
  const char* command;         // "export"
  const char* usage;           // the usage text, for --help and with a usage error
  const char* progId;          // "ZEMRA.Export"
  const char* member;          // "ExportData"
  const char* taskCountQuery;  // counts the project's tasks in the source; the number is appended
};

// A data source with its user and password, as the command line and environment gave them.
struct JobDatabase {
  std::string dsn;
  std::string user;
  std::string password;
};

struct JobRun {
  int code = 0;                          // the job method's result
  long project = 0;                      // --project
  JobDatabase source;                    // --source, --source-user, --source-password or ZEMRA_SOURCE_PWD
  JobDatabase dest;                      // the same for --dest
  std::optional<DispatchObject> object;  // the component, for further calls
  std::optional<ComponentFailure> failure;  // the reason the component left with a failure result
};

// Runs the job. Returns nothing when it ran, with *run filled in; otherwise the exit status (2 for
// a usage error, 0 for --help, 1 when the component could not be created or called), with the reason
// printed.
std::optional<int> RunDatabaseJob(const DatabaseJob& job, const std::vector<std::string>& args, JobRun* run);

// The count of a "SELECT count(*) ..." query on a data source of its own, or nothing (with the
// reason in *error) when the database could not be asked.
std::optional<long> CountRows(const JobDatabase& db, const std::string& query, std::string* error);

// Prints a failed call as "zemra COMMAND: message (0x...)" and returns exit status 1.
int ReportFailure(const char* command, const AutomationError& error);

}  // namespace zemra::host
