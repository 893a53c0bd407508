// What the database engines themselves can do with the work that the export and the import give
// them, measured without the components and without the ODBC layer: the very statement texts sent
// one by one (SQLite C API, libpq), the same rows through prepared inserts (SQLite) and COPY
// (PostgreSQL). Shared by the export and import benchmarks, with the median-and-range summary.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/odbc/database.h"
#include "tests/support/test_db.h"

namespace zemra::bench {

using zemra::test::Backend;
using zemra::test::TestDb;

// One statement a component sent, already adapted to the back end, and the connection it went to.
struct SentStatement {
  bool writeSide;  // the connection that holds the run's transaction
  std::string text;
};

// A statement observer that records every text one connection sees (record-set queries included)
// into out, adapted to the back end as it is sent.
std::function<void(const std::string&)> Recorder(Backend backend, bool writeSide,
                                                 std::vector<SentStatement>* out);

// Median, lowest and highest of a set of timings (seconds or ratios).
struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread Summarize(std::vector<double> values);
// "1.23 (1.20-1.31)", with the given printf format for each of the three figures.
std::string FormatSpread(const Spread& s, const char* format = "%.2f");

// The rows of some tables of a database, values kept with their storage type.
struct TableRows {
  std::string table;
  std::vector<std::string> columns;
  struct Value {
    int type;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_NULL (PostgreSQL: text or null)
    long long integer;
    double real;
    std::string text;
  };
  std::vector<std::vector<Value>> rows;
};

// SQLite: the file behind a test database.
std::string SqlitePath(const TestDb& db);
// Reads every row of tables (not timed by the callers).
std::vector<TableRows> SqliteReadRows(const TestDb& db, const std::vector<std::string>& tables);
// Inserts rows into db with one prepared INSERT per table, in one transaction, connecting
// included. Returns seconds.
double SqliteInsertRows(const TestDb& db, const std::vector<TableRows>& rows);
// Sends each statement's text through sqlite3_prepare_v2, steps it to its end reading every
// column as text, and finalizes it; the write side inside one transaction, the read side in one
// read transaction when readTransaction is set (else each statement on its own, as autocommit
// does). Connecting included. Returns seconds.
double SqliteReplay(const TestDb& readDb, const TestDb& writeDb,
                    const std::vector<SentStatement>& statements, bool readTransaction);

// PostgreSQL: the libpq connection string of a test database.
std::string PgConninfo(const TestDb& db);
std::vector<TableRows> PgReadRows(const TestDb& db, const std::vector<std::string>& tables);
// Each statement with PQexec, one round trip each; transactions as SqliteReplay.
double PgReplay(const TestDb& readDb, const TestDb& writeDb,
                const std::vector<SentStatement>& statements, bool readTransaction);
// COPY FROM STDIN of every table's rows (text format), in one transaction. Returns seconds.
double PgCopyRows(const TestDb& db, const std::vector<TableRows>& rows);

// Stored rows of the tables, counted.
long CountRows(const TestDb& db, const std::vector<std::string>& tables);

}  // namespace zemra::bench
