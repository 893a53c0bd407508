// What the export tests share: a product and an exchange database per back end, a run of the
// Exporter against them, a small product project of their own with the awkward cases in it, and
// readers that turn exchange rows into comparable text whatever the back end renders.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "export/exporter.h"
#include "tests/support/test_db.h"

struct ExportDbs {
  zemra::test::TestDb product;
  zemra::test::TestDb exchange;
};

// Fresh product database (sample loaded when withSample) and fresh, empty exchange database; on
// PostgreSQL each with a login of its own.
ExportDbs MakeExportDbs(zemra::test::Backend backend, bool withSample);
// Runs exporter.ExportData from dbs.product to dbs.exchange for projectId.
int RunExportData(zemra::exporting::Exporter& exporter, const ExportDbs& dbs, long projectId);

// The exchange tables the export writes, lower case.
const std::vector<std::string>& ExchangeTables();
// Every row of every exchange table, sorted, with date-times normalised: the whole database as one
// comparable text. A table that cannot be read shows as "<unreadable>".
std::string DumpExchange(const zemra::test::TestDb& db);

// Returns "YYYY-MM-DD HH:MM:SS" for a date-time as either back end renders it, "NULL" for NULL, and
// the text itself when it is no date-time.
std::string NormDate(const std::string& text);
// Returns the number in text written with six decimals ("0", "0.0" and "0.000000" all give 0.000000).
std::string NormNumber(const std::string& text);

// Product id -> exchange unique id, read back from an exchange table (keyColumn -> uniqueColumn).
std::map<std::string, std::string> ReadIdMap(const zemra::test::TestDb& exchange, const std::string& table,
                                             const std::string& keyColumn,
                                             const std::string& uniqueColumn);

// The awkward names of the own project, as stored and as they must arrive.
extern const char* const kQuoteName;     // apostrophes and SQL-looking text
extern const char* const kNonAsciiName;  // UTF-8 letters
// Loads the tests' own product data into an empty product schema: project 5 (calendar 9) with
// tasks 10, 20, 30 and project 6 (task 40), resources 7, 3, 9, their assignments, progress
// entries, links (one to a task of project 6, one assignment to a resource that does not exist),
// calendar 9 with two holidays and seven working days.
void LoadOwnProject(const zemra::test::TestDb& product);
