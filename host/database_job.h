// What the export and import commands share: their options, and one call of the component's job
// method (ExportData, ImportToORLO) with the six connection texts and the project number, made by
// ProgID and by name as a page does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/automation_client.h"

struct DatabaseJob {
  const char* command;  // "export"
  const char* usage;    // the usage text, printed with a usage error
  const char* progId;   // "ZEMRA.Export"
  const char* member;   // "ExportData"
};

// Runs the job. Returns nothing when it ran, with the result code in *code and the object in *object
// for further calls; otherwise the exit status (2 for a usage error, 0 for --help, 1 when the
// component could not be created or called), with the reason printed.
std::optional<int> RunDatabaseJob(const DatabaseJob& job, const std::vector<std::string>& args, int* code,
                                  std::optional<DispatchObject>* object);

// Prints a failed call as "zemra COMMAND: message (0x...)" and returns exit status 1.
int ReportFailure(const char* command, const AutomationError& error);
