// The database fixture. DSNs go into the odbc.ini named by ODBCINI (scripts/test-db makes one per test
// run), appended under an exclusive lock because ctest -j runs many test processes at once; unixODBC
// reads the file on every connect, so a DSN is usable as soon as it is written.
#include "tests/support/test_db.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/odbc/connection_string.h"
#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"

namespace {

constexpr const char* kDefaultSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr const char* kDefaultPgDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string RequireEnv(const char* name, const char* what) {
  std::string v = Env(name);
  if (v.empty())
    throw std::runtime_error(std::string(what) + ": " + name +
                             " is not set; run the tests through scripts/test or after "
                             "eval \"$(scripts/test-db start)\"");
  return v;
}

// Unique across processes and calls: pid, a per-process counter and a random tag.
std::string UniqueName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned tag = std::random_device{}() & 0xFFFFFF;
  std::ostringstream name;
  name << "zt_" << getpid() << '_' << std::hex << tag << std::dec << '_' << counter++;
  return name.str();
}

// Appends one [dsn] section to the user odbc.ini in a single write, holding the lock file that
// `zemra dsn` takes too (it rewrites the file, so appending without it could lose a section).
void AddDsn(const std::string& dsn, const std::string& body) {
  std::string ini = RequireEnv("ODBCINI", "test DSN");
  std::string lockPath = ini + ".lock";
  int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    throw std::runtime_error("cannot lock " + lockPath);
  }
  int fd = open(ini.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  std::string section = "\n[" + dsn + "]\n" + body;
  bool ok = fd >= 0 &&
            write(fd, section.data(), section.size()) == static_cast<ssize_t>(section.size());
  if (fd >= 0) close(fd);
  flock(lock, LOCK_UN);
  close(lock);
  if (!ok) throw std::runtime_error("cannot write the DSN " + dsn + " to " + ini);
}

std::string PgDriver() {
  std::string d = Env("ZEMRA_TEST_PG_DRIVER");
  return d.empty() ? kDefaultPgDriver : d;
}

std::string PgServerBody(const std::string& database) {
  // Protocol 7.4-0: no savepoint per statement, so a failed statement fails the transaction until
  // the rollback that every failing step does; CommLog/Debug off so no log holds any statement.
  return "Driver=" + PgDriver() + "\nServername=" + RequireEnv("ZEMRA_TEST_PG_HOST", "PostgreSQL") +
         "\nPort=" + RequireEnv("ZEMRA_TEST_PG_PORT", "PostgreSQL") + "\nDatabase=" + database +
         "\nProtocol=7.4-0\nCommLog=0\nDebug=0\n";
}

TestDb CreatePostgresDb() {
  std::string user = RequireEnv("ZEMRA_TEST_PG_USER", "PostgreSQL");
  std::string password = RequireEnv("ZEMRA_TEST_PG_PASSWORD", "PostgreSQL");
  std::string name = UniqueName();
  {
    CDatabase admin;
    std::string connect = "Driver={" + PgDriver() + "};Servername=" +
                          RequireEnv("ZEMRA_TEST_PG_HOST", "PostgreSQL") +
                          ";Port=" + RequireEnv("ZEMRA_TEST_PG_PORT", "PostgreSQL") +
                          ";Database=postgres;Protocol=7.4-0;CommLog=0;Debug=0" +
                          BuildConnectionString("", user, password).substr(4);
    admin.OpenEx(connect, CDatabase::noOdbcDialog);
    admin.ExecuteSQL("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
  }
  AddDsn(name, PgServerBody(name));
  return TestDb{Backend::kPostgres, name, user, password};
}

TestDb CreateSqliteDb() {
  std::string dir = RequireEnv("ZEMRA_TEST_DIR", "SQLite test database");
  std::string name = UniqueName();
  std::string driver = Env("ZEMRA_TEST_SQLITE_DRIVER");
  if (driver.empty()) driver = kDefaultSqliteDriver;
  // Timeout: wait for a lock instead of failing at once when another connection writes.
  AddDsn(name, "Driver=" + driver + "\nDatabase=" + dir + "/" + name + ".db\nTimeout=10000\n");
  return TestDb{Backend::kSqlite, name, "", ""};
}

}  // namespace

std::string TestDb::ConnectionString() const { return BuildConnectionString(dsn, uid, pwd); }

TestDb CreateTestDb(Backend backend) {
  return backend == Backend::kPostgres ? CreatePostgresDb() : CreateSqliteDb();
}

TestDb CreateSchemaDb(Backend backend, SchemaKind kind, bool withSample) {
  TestDb db = CreateTestDb(backend);
  CDatabase conn;
  conn.OpenEx(db.ConnectionString(), CDatabase::noOdbcDialog);
  CreateSchema(conn, kind);
  if (withSample) LoadSample(conn);
  return db;
}

void PrintTo(Backend backend, std::ostream* os) {
  *os << (backend == Backend::kPostgres ? "Postgres" : "Sqlite");
}

std::vector<Backend> AllBackends() { return {Backend::kSqlite, Backend::kPostgres}; }

std::string BackendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kPostgres ? "Postgres" : "Sqlite";
}

std::vector<std::vector<std::string>> QueryRows(const TestDb& db, const std::string& sql) {
  CDatabase conn;
  conn.OpenEx(db.ConnectionString(), CDatabase::noOdbcDialog);
  CRecordset rs(&conn);
  rs.Open(CRecordset::forwardOnly, sql.c_str());
  std::vector<std::vector<std::string>> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::vector<std::string> row;
    for (short i = 0; i < rs.GetODBCFieldCount(); ++i) {
      std::string value;
      row.push_back(rs.GetFieldValueOrNull(i, value) ? value : "NULL");
    }
    rows.push_back(row);
  }
  return rows;
}

void Exec(const TestDb& db, const std::string& sql) {
  CDatabase conn;
  conn.OpenEx(db.ConnectionString(), CDatabase::noOdbcDialog);
  conn.ExecuteSQL(sql);
}
