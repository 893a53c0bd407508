// The database fixture. DSNs go into the odbc.ini named by ODBCINI (scripts/test-db makes one per test
// run), appended under an exclusive lock because ctest -j runs many test processes at once; unixODBC
// reads the file on every connect, so a DSN is usable as soon as it is written. A DSN is taken out
// again when its TestDb goes, since drivers re-read the whole file on every connect.
#include "tests/support/test_db.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"

namespace zemra::test {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::DataSourceLogin;
using zemra::schema::CreateSchema;
using zemra::schema::LoadSample;
using zemra::schema::SchemaKind;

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

// Holds the lock file that `zemra dsn` takes too while it rewrites the user odbc.ini. Throws when
// the lock cannot be had.
class IniLock {
 public:
  explicit IniLock(const std::string& ini) : m_path(ini + ".lock") {
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT, 0600);
    if (m_fd < 0 || flock(m_fd, LOCK_EX) != 0) {
      if (m_fd >= 0) close(m_fd);
      throw std::runtime_error("cannot lock " + m_path);
    }
  }
  ~IniLock() {
    flock(m_fd, LOCK_UN);
    close(m_fd);
  }
  IniLock(const IniLock&) = delete;
  IniLock& operator=(const IniLock&) = delete;

 private:
  std::string m_path;
  int m_fd = -1;
};

// Appends one [dsn] section to the user odbc.ini in a single write, under the lock (`zemra dsn`
// rewrites the file, so appending without it could lose a section).
void AddDsn(const std::string& dsn, const std::string& body) {
  std::string ini = RequireEnv("ODBCINI", "test DSN");
  IniLock lock(ini);
  int fd = open(ini.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  std::string section = "\n[" + dsn + "]\n" + body;
  bool ok = fd >= 0 &&
            write(fd, section.data(), section.size()) == static_cast<ssize_t>(section.size());
  if (fd >= 0) close(fd);
  if (!ok) throw std::runtime_error("cannot write the DSN " + dsn + " to " + ini);
}

// Returns text without the section [dsn] (header to the next header), other sections as they were.
std::string WithoutSection(const std::string& text, const std::string& dsn) {
  std::string header = "[" + dsn + "]\n";
  size_t begin = text.compare(0, header.size(), header) == 0 ? 0 : text.find("\n" + header);
  if (begin == std::string::npos) return text;
  size_t next = text.find("\n[", begin + 1);
  return text.substr(0, begin) + (next == std::string::npos ? std::string() : text.substr(next));
}

// Takes the [dsn] section out of the user odbc.ini: the file is rewritten under the lock and renamed
// into place, so a connect elsewhere reads either the old or the new file whole. Never throws: a
// DSN left behind costs only time.
void RemoveDsn(const std::string& dsn) noexcept {
  try {
    std::string ini = Env("ODBCINI");
    if (ini.empty()) return;
    IniLock lock(ini);
    std::ifstream in(ini, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    in.close();
    std::string text = all.str();
    std::string rest = WithoutSection(text, dsn);
    if (rest.size() == text.size()) return;
    std::string temp = ini + ".tmp" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && write(fd, rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
    if (fd >= 0) close(fd);
    if (!ok || std::rename(temp.c_str(), ini.c_str()) != 0) std::remove(temp.c_str());
  } catch (...) {
  }
}

// The lease a TestDb holds: removes the DSN when the last copy lets go.
std::shared_ptr<void> DsnLease(const std::string& dsn) {
  return std::shared_ptr<void>(nullptr, [dsn](void*) { RemoveDsn(dsn); });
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

// The login of role on the test cluster: the cluster's own role (a superuser) or the second one.
DataSourceLogin RoleLogin(DbRole role) {
  if (role == DbRole::kSecond)
    return {"", RequireEnv("ZEMRA_TEST_PG_USER2", "PostgreSQL"), RequireEnv("ZEMRA_TEST_PG_PASSWORD2", "PostgreSQL")};
  return {"", RequireEnv("ZEMRA_TEST_PG_USER", "PostgreSQL"), RequireEnv("ZEMRA_TEST_PG_PASSWORD", "PostgreSQL")};
}

// Runs one statement on the cluster's postgres database as the cluster's own role, through a
// data source of this process's own that goes when the process ends.
void AdminExec(const std::string& sql) {
  static const std::string dsn = [] {
    const std::string name = UniqueName() + "_admin";
    AddDsn(name, PgServerBody("postgres"));
    return name;
  }();
  static const std::shared_ptr<void> lease = DsnLease(dsn);
  const DataSourceLogin cluster = RoleLogin(DbRole::kFirst);
  CDatabase admin;
  admin.OpenDataSource(dsn, cluster.uid, cluster.pwd, CDatabase::noOdbcDialog);
  admin.ExecuteSQL(sql);
}

// text as a SQL string literal, apostrophes doubled.
std::string SqlLiteral(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

TestDb CreatePostgresDb(DbRole role) {
  const DataSourceLogin owner = RoleLogin(role);
  std::string name = UniqueName();
  // The owner may create tables in the database's public schema.
  AdminExec("CREATE DATABASE " + name + " OWNER " + owner.uid + " ENCODING 'UTF8' TEMPLATE template0");
  AddDsn(name, PgServerBody(name));
  return TestDb{Backend::kPostgres, name, owner.uid, owner.pwd, DsnLease(name)};
}

// The DSN name for the SQLite file file (a name under ZEMRA_TEST_DIR, without ".db"), with the
// busy Timeout timeoutMs.
TestDb AddSqliteDsn(const std::string& name, const std::string& file, long timeoutMs) {
  std::string dir = RequireEnv("ZEMRA_TEST_DIR", "SQLite test database");
  std::string driver = Env("ZEMRA_TEST_SQLITE_DRIVER");
  if (driver.empty()) driver = kDefaultSqliteDriver;
  // Timeout: wait for a lock instead of failing at once when another connection writes.
  AddDsn(name, "Driver=" + driver + "\nDatabase=" + dir + "/" + file +
                   ".db\nTimeout=" + std::to_string(timeoutMs) + "\n");
  return TestDb{Backend::kSqlite, name, "", "", DsnLease(name)};
}

TestDb CreateSqliteDb(long timeoutMs = 10000) {
  // The file is named after the DSN: benchmarks and tests open it by that name.
  const std::string name = UniqueName();
  return AddSqliteDsn(name, name, timeoutMs);
}

}  // namespace

TestDb CreateTestDb(Backend backend, DbRole role) {
  return backend == Backend::kPostgres ? CreatePostgresDb(role) : CreateSqliteDb();
}

TestDb CreateSchemaDb(Backend backend, SchemaKind kind, bool withSample, DbRole role) {
  TestDb db = CreateTestDb(backend, role);
  CDatabase conn;
  conn.OpenDataSource(db.Login(), CDatabase::noOdbcDialog);
  CreateSchema(conn, kind);
  if (withSample) LoadSample(conn);
  return db;
}

TestDb CreateSqliteSchemaDb(SchemaKind kind, long timeoutMs) {
  TestDb db = CreateSqliteDb(timeoutMs);
  CDatabase conn;
  conn.OpenDataSource(db.Login(), CDatabase::noOdbcDialog);
  CreateSchema(conn, kind);
  return db;
}

TestDb WithBusyTimeout(const TestDb& db, long timeoutMs) {
  if (db.backend == Backend::kSqlite) return AddSqliteDsn(UniqueName(), db.dsn, timeoutMs);
  // A PostgreSQL DSN is named after its database (CreatePostgresDb).
  TestDb timed = db;
  timed.dsn = UniqueName();
  AddDsn(timed.dsn, PgServerBody(db.dsn) + "Timeout=" + std::to_string(timeoutMs) + "\n");
  timed.lease = DsnLease(timed.dsn);
  return timed;
}

TestDb WithPassword(const TestDb& db, const std::string& password) {
  TestDb login = db;
  login.pwd = password;
  if (db.backend == Backend::kPostgres) {
    login.uid = UniqueName() + "_pw";
    AdminExec("CREATE ROLE " + login.uid + " LOGIN PASSWORD " + SqlLiteral(password) + " IN ROLE " + db.uid);
  }
  return login;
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
  conn.OpenDataSource(db.Login(), CDatabase::noOdbcDialog);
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
  conn.OpenDataSource(db.Login(), CDatabase::noOdbcDialog);
  conn.ExecuteSQL(sql);
}

}  // namespace zemra::test
