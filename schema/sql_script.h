// Splits a .sql script into its statements, so that each can go through ExecuteSQL on its own
// (ODBC drivers run one statement per call).
#pragma once

#include <string>
#include <vector>

namespace zemra::schema {

// Returns the statements of script without their ";", comments ("-- ..." to the end of the line)
// and blank statements removed. A ";" or "--" inside '...' is part of the literal.
std::vector<std::string> SplitSqlScript(const std::string& script);

}  // namespace zemra::schema
