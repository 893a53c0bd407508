// The engine baselines of the export and import benchmarks; see engine_baselines.h. Every failure
// of an engine call ends the benchmark with a message: a baseline that silently did less work
// would flatter the figures it judges.
#include "bench/common/engine_baselines.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/odbc/dialect.h"

namespace zemra::bench {

using zemra::odbc::AdaptSql;
using zemra::odbc::Dialect;
using zemra::test::Backend;
using zemra::test::QueryRows;
using zemra::test::TestDb;


namespace {

// Reads the steady clock, so a change of the system time during a run cannot bend a figure. The
// result is in seconds with fractions.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends the whole process with status 1. Being noreturn, it lets callers go straight on after a
// failed check, with no error path of their own and without closing handles.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "baseline failed: %s\n", what.c_str());
  std::exit(1);
}

// Opens without SQLITE_OPEN_CREATE, so a missing file is a failure instead of a new, empty
// database. The caller owns the handle and closes it.
sqlite3* OpenSqlite(const TestDb& db) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(SqlitePath(db).c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    Fail("sqlite3_open " + SqlitePath(db));
  // Waits up to 10 seconds for another connection's lock before a statement gives up with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(handle, 10000);
  return handle;
}

void SqliteExec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail(std::string(sql) + ": " + sqlite3_errmsg(db));
}

// Prepares, steps to the end reading every column, finalizes.
void SqliteRun(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    Fail(sql + ": " + sqlite3_errmsg(db));
  int rc;
  size_t bytes = 0;
  // Leaves the loop on the first code other than SQLITE_ROW, be it the normal end or an error; the
  // check after the loop tells the two apart.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      // The text call comes first because it converts the value; sqlite3_column_bytes then gives
      // the length of that text. An integer 1250 is thus rendered and counted as 4 bytes.
      sqlite3_column_text(stmt, c);
      bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, c));
    }
  }
  if (rc != SQLITE_DONE) Fail(sql + ": " + sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
}

// Both the row reading and the COPY connect through here, so they share one date setting. The
// caller ends the connection with PQfinish.
PGconn* OpenPg(const TestDb& db) {
  PGconn* conn = PQconnectdb(PgConninfo(db).c_str());
  if (PQstatus(conn) != CONNECTION_OK) Fail(std::string("PQconnectdb: ") + PQerrorMessage(conn));
  // As the database layer does after connecting: the export writes dates month first.
  PGresult* r = PQexec(conn, "SET DateStyle TO 'ISO, MDY'");
  PQclear(r);
  return conn;
}

// Accepts a command as well as a query, since replayed texts can be either. PQexec returns after
// the complete result has arrived in client memory, so fetching the rows is part of the measured
// time.
void PgRun(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    Fail(sql + ": " + PQresultErrorMessage(r));
  PQclear(r);
}

// Quoting keeps the case of a name, which PostgreSQL would otherwise fold to lower case. The name
// goes in unchanged, so it must hold no double quote.
std::string PgQuoteName(const std::string& name) { return "\"" + name + "\""; }

// COPY's text format: backslash, tab and line ends escaped, NULL as \N.
void AppendCopyValue(const TableRows::Value& v, std::string* line) {
  // This backslash stays single, which marks a null. A text that really consists of \N leaves the
  // loop below as \\N, and an empty text becomes an empty field, so the three stay distinct.
  if (v.type == SQLITE_NULL) {
    *line += "\\N";
    return;
  }
  // Takes the value from text alone, which suits rows from PgReadRows, where a value is text or
  // null. An integer or float value from SqliteReadRows keeps its number in another field and
  // would come out empty here.
  for (char c : v.text) {
    if (c == '\\') *line += "\\\\";
    else if (c == '\t') *line += "\\t";
    else if (c == '\n') *line += "\\n";
    else if (c == '\r') *line += "\\r";
    else *line += c;
  }
}

}  // namespace

// The returned function keeps the bare pointer, so out must outlive it. Two recorders, one per
// connection, may share one out; the list then holds both sides in the order sent, which the
// replays rely on.
std::function<void(const std::string&)> Recorder(Backend backend, bool writeSide,
                                                 std::vector<SentStatement>* out) {
  Dialect d = backend == Backend::kSqlite ? Dialect::kSqlite : Dialect::kPostgres;
  return [d, writeSide, out](const std::string& s) { out->push_back({writeSide, AdaptSql(s, d)}); };
}

// Takes its own copy because it sorts. An empty set gives three zeros, which is how Judge reports
// a baseline that does not apply to a back end.
Spread Summarize(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // For 1, 2, 3, 10 the median is (2 + 3) / 2 = 2.5; for five values it is the one at index 2.
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.low = values.front();
  s.high = values.back();
  return s;
}

// The format must consume exactly one double. Each figure is cut at 31 characters by its buffer.
std::string FormatSpread(const Spread& s, const char* format) {
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, s.median);
  std::snprintf(b, sizeof b, format, s.low);
  std::snprintf(c, sizeof c, format, s.high);
  return std::string(a) + " (" + b + "-" + c + ")";
}

std::string SqlitePath(const TestDb& db) {
  const char* dir = std::getenv("ZEMRA_TEST_DIR");
  if (!dir) Fail("ZEMRA_TEST_DIR is not set");
  return std::string(dir) + "/" + db.dsn + ".db";
}

// Table names go into the SQL unquoted, so they must be plain identifiers. All rows are held in
// memory, ready for SqliteInsertRows.
std::vector<TableRows> SqliteReadRows(const TestDb& db, const std::vector<std::string>& tables) {
  sqlite3* handle = OpenSqlite(db);
  std::vector<TableRows> all;
  for (const std::string& table : tables) {
    TableRows t;
    t.table = table;
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "SELECT * FROM " + table;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(sql);
    int columns = sqlite3_column_count(stmt);
    // Names come from the prepared statement, before any step, so an empty table still gets its
    // column list.
    for (int c = 0; c < columns; ++c) t.columns.push_back(sqlite3_column_name(stmt, c));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<TableRows::Value> row(columns);
      for (int c = 0; c < columns; ++c) {
        TableRows::Value& v = row[c];
        // The type has to be read before any text conversion, after which SQLite no longer defines
        // what sqlite3_column_type returns.
        v.type = sqlite3_column_type(stmt, c);
        if (v.type == SQLITE_INTEGER) v.integer = sqlite3_column_int64(stmt, c);
        if (v.type == SQLITE_FLOAT) v.real = sqlite3_column_double(stmt, c);
        if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
          // A blob is filed as text too, so the insert side has just four types to handle.
          v.type = SQLITE_TEXT;
          v.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        }
      }
      t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    all.push_back(std::move(t));
  }
  // sqlite3_close refuses while a statement is still open, hence the finalize at the end of each
  // table's turn.
  sqlite3_close(handle);
  return all;
}

double SqliteInsertRows(const TestDb& db, const std::vector<TableRows>& rows) {
  auto start = std::chrono::steady_clock::now();
  sqlite3* handle = OpenSqlite(db);
  // One transaction for all tables; without it each INSERT would commit by itself and the commits
  // would dominate the time.
  SqliteExec(handle, "BEGIN");
  for (const TableRows& t : rows) {
    std::string sql = "INSERT INTO " + t.table + "(";
    std::string marks;
    // Columns a and b of table t give INSERT INTO t(a,b) VALUES(?,?).
    for (size_t c = 0; c < t.columns.size(); ++c) {
      sql += (c ? "," : "") + t.columns[c];
      marks += c ? ",?" : "?";
    }
    sql += ") VALUES(" + marks + ")";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(sql);
    for (const auto& row : t.rows) {
      for (size_t c = 0; c < row.size(); ++c) {
        const TableRows::Value& v = row[c];
        // Parameters count from 1, columns from 0.
        int n = static_cast<int>(c + 1);
        // Binds by storage type so that values arrive as they were read. SQLITE_STATIC makes
        // SQLite use the text in place, so rows must stay unchanged until the step below has run.
        if (v.type == SQLITE_INTEGER) sqlite3_bind_int64(stmt, n, v.integer);
        else if (v.type == SQLITE_FLOAT) sqlite3_bind_double(stmt, n, v.real);
        else if (v.type == SQLITE_TEXT)
          sqlite3_bind_text(stmt, n, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
        else sqlite3_bind_null(stmt, n);
      }
      if (sqlite3_step(stmt) != SQLITE_DONE) Fail(sql + ": " + sqlite3_errmsg(handle));
      // A stepped statement must be reset before it can be bound again. Old bindings survive the
      // reset, but the next row overwrites them column by column.
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
  }
  SqliteExec(handle, "COMMIT");
  sqlite3_close(handle);
  return Since(start);
}

// Runs the list in its recorded order on two connections, so a read falls between the same writes
// as in the component's run. The clock covers opening, both commits and closing.
double SqliteReplay(const TestDb& readDb, const TestDb& writeDb,
                    const std::vector<SentStatement>& statements, bool readTransaction) {
  auto start = std::chrono::steady_clock::now();
  sqlite3* reader = OpenSqlite(readDb);
  sqlite3* writer = OpenSqlite(writeDb);
  if (readTransaction) SqliteExec(reader, "BEGIN");
  SqliteExec(writer, "BEGIN");
  for (const SentStatement& s : statements) SqliteRun(s.writeSide ? writer : reader, s.text);
  SqliteExec(writer, "COMMIT");
  if (readTransaction) SqliteExec(reader, "COMMIT");
  sqlite3_close(writer);
  sqlite3_close(reader);
  return Since(start);
}

// Host and port come from the environment, the rest from the test database; an unset variable ends
// the benchmark.
std::string PgConninfo(const TestDb& db) {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    if (!v) Fail(std::string(name) + " is not set");
    return std::string(v);
  };
  // The test database's name is its DSN (tests/support/test_db.cpp).
  auto quote = [](const std::string& v) {
    // Quoting lets a value be empty or hold spaces. Inside the quotes libpq wants a backslash
    // before a quote or backslash, so a'b becomes 'a\'b'.
    std::string q = "'";
    for (char c : v) {
      if (c == '\'' || c == '\\') q += '\\';
      q += c;
    }
    return q + "'";
  };
  return "host=" + quote(env("ZEMRA_TEST_PG_HOST")) + " port=" + quote(env("ZEMRA_TEST_PG_PORT")) +
         " dbname=" + quote(db.dsn) + " user=" + quote(db.uid) + " password=" + quote(db.pwd);
}

std::vector<TableRows> PgReadRows(const TestDb& db, const std::vector<std::string>& tables) {
  PGconn* conn = OpenPg(db);
  std::vector<TableRows> all;
  for (const std::string& table : tables) {
    TableRows t;
    t.table = table;
    PGresult* r = PQexec(conn, ("SELECT * FROM " + table).c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) Fail("SELECT * FROM " + table);
    int columns = PQnfields(r);
    for (int c = 0; c < columns; ++c) t.columns.push_back(PQfname(r, c));
    for (int i = 0; i < PQntuples(r); ++i) {
      std::vector<TableRows::Value> row(columns);
      for (int c = 0; c < columns; ++c) {
        // PQgetvalue returns an empty string for a null, so only PQgetisnull separates a null from
        // an empty text.
        row[c].type = PQgetisnull(r, i, c) ? SQLITE_NULL : SQLITE_TEXT;
        row[c].text = PQgetvalue(r, i, c);
      }
      t.rows.push_back(std::move(row));
    }
    PQclear(r);
    all.push_back(std::move(t));
  }
  PQfinish(conn);
  return all;
}

double PgReplay(const TestDb& readDb, const TestDb& writeDb,
                const std::vector<SentStatement>& statements, bool readTransaction) {
  auto start = std::chrono::steady_clock::now();
  PGconn* reader = OpenPg(readDb);
  PGconn* writer = OpenPg(writeDb);
  if (readTransaction) PgRun(reader, "BEGIN");
  PgRun(writer, "BEGIN");
  for (const SentStatement& s : statements) PgRun(s.writeSide ? writer : reader, s.text);
  PgRun(writer, "COMMIT");
  if (readTransaction) PgRun(reader, "COMMIT");
  PQfinish(writer);
  PQfinish(reader);
  return Since(start);
}

double PgCopyRows(const TestDb& db, const std::vector<TableRows>& rows) {
  auto start = std::chrono::steady_clock::now();
  PGconn* conn = OpenPg(db);
  PgRun(conn, "BEGIN");
  for (const TableRows& t : rows) {
    std::string sql = "COPY " + t.table + "(";
    for (size_t c = 0; c < t.columns.size(); ++c) sql += (c ? "," : "") + PgQuoteName(t.columns[c]);
    sql += ") FROM STDIN";
    // A successful COPY ... FROM STDIN answers PGRES_COPY_IN: the connection now expects data, and
    // no other command may run until the copy has been ended.
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) != PGRES_COPY_IN) Fail(sql + ": " + PQresultErrorMessage(r));
    PQclear(r);
    std::string buffer;
    for (const auto& row : t.rows) {
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) buffer += '\t';
        AppendCopyValue(row[c], &buffer);
      }
      buffer += '\n';
      // Sends once the buffer passes 64 KiB, which avoids a call per row and keeps memory bounded.
      // The check runs after a complete row, and the remainder goes out after the loop.
      if (buffer.size() > 65536) {
        if (PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) != 1) Fail("COPY data");
        buffer.clear();
      }
    }
    if (!buffer.empty() &&
        PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) != 1)
      Fail("COPY data");
    // A null message ends the copy normally; a text here would make the server fail it.
    if (PQputCopyEnd(conn, nullptr) != 1) Fail("COPY end");
    // The server's verdict on the rows arrives with this result. Results must then be drained
    // until PQgetResult returns null, or the next table's COPY could not start.
    r = PQgetResult(conn);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) Fail(sql + ": " + PQresultErrorMessage(r));
    PQclear(r);
    while ((r = PQgetResult(conn)) != nullptr) PQclear(r);
  }
  PgRun(conn, "COMMIT");
  PQfinish(conn);
  return Since(start);
}

// Judge compares this total with the expected one for the component and for both baselines,
// outside their timed sections. The count arrives as text in the first cell of the single row.
long CountRows(const TestDb& db, const std::vector<std::string>& tables) {
  long total = 0;
  for (const std::string& table : tables)
    total += std::atol(QueryRows(db, "SELECT count(*) FROM " + table)[0][0].c_str());
  return total;
}

}  // namespace zemra::bench
