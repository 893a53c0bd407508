// The database fixture shared by every database test: fresh, uniquely named databases on SQLite and on
// the PostgreSQL test cluster that scripts/test-db starts, each with a DSN of its own, plus small helpers
// to run SQL and read rows back as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/odbc/connection_string.h"
#include "schema/schema.h"

namespace zemra::test {

using zemra::odbc::DataSourceLogin;
using zemra::schema::SchemaKind;

enum class Backend { kSqlite, kPostgres };
// Lets gtest print a Backend parameter by name.
void PrintTo(Backend backend, std::ostream* os);

// Whose login a PostgreSQL test database takes: the cluster's own role (a superuser), or the second
// role, a plain one with a password of its own, so that a job over two databases shows when it sends
// one's password to the other. SQLite databases take no login either way.
enum class DbRole { kFirst, kSecond };

struct TestDb {
  Backend backend;
  std::string dsn, uid, pwd;
  // Held by every copy of a TestDb that CreateTestDb made: the last copy to go takes its DSN out of
  // odbc.ini again, so the file that every connect reads stays small. Empty for a TestDb built by hand.
  std::shared_ptr<void> lease{};
  // Returns {dsn, uid, pwd}, for CDatabase::OpenDataSource.
  DataSourceLogin Login() const { return {dsn, uid, pwd}; }
};

// A fresh, empty database with a DSN of its own (PostgreSQL: CREATE DATABASE on the test cluster;
// SQLite: a new file under ZEMRA_TEST_DIR), unique per call so tests can run in parallel (ctest -j).
// Fails the test (fatal, via an exception gtest reports) when the back end is not available.
// The database belongs to role, whose user and password the TestDb carries.
TestDb CreateTestDb(Backend backend, DbRole role = DbRole::kFirst);
// A fresh SQLite database whose DSN sets the driver's busy Timeout to timeoutMs (CreateTestDb's
// give 10000), with the schema of kind created.
TestDb CreateSqliteSchemaDb(SchemaKind kind, long timeoutMs);
// As CreateTestDb, with the schema of kind created (and the sample project loaded when asked).
TestDb CreateSchemaDb(Backend backend, SchemaKind kind, bool withSample = false, DbRole role = DbRole::kFirst);
// The same database under a login whose password is password: on PostgreSQL a new role that is a
// member of db's role, so it reaches what that role owns; on SQLite, which asks for no password, db
// with pwd set. For passwords that hold connection-string syntax.
TestDb WithPassword(const TestDb& db, const std::string& password);
// The same database with a Timeout of timeoutMs, through a second DSN for it (db is a TestDb that
// CreateTestDb made, or a copy with another login): on SQLite the busy wait, on PostgreSQL the
// longest wait for another job's writer lock.
TestDb WithBusyTimeout(const TestDb& db, long timeoutMs);
// Returns both back ends, for INSTANTIATE_TEST_SUITE_P.
std::vector<Backend> AllBackends();
// Returns "Sqlite" or "Postgres", a test-name suffix.
std::string BackendName(const testing::TestParamInfo<Backend>& info);
// Runs a query and returns all rows as text (NULL as the literal text "NULL"), for assertions.
std::vector<std::vector<std::string>> QueryRows(const TestDb& db, const std::string& sql);
// Runs one statement (autocommit). Throws CDBException.
void Exec(const TestDb& db, const std::string& sql);

}  // namespace zemra::test
