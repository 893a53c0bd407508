// CreateSchema / LoadSample: pick the embedded script for the back end behind the connection and run
// it statement by statement inside one transaction, so that a failure leaves no half schema behind.
#include "schema/schema.h"

#include <cstring>
#include <stdexcept>

#include "platform/odbc/database.h"
#include "schema/embedded_sql.h"
#include "schema/sql_script.h"

namespace zemra::schema {

using zemra::odbc::CDatabase;
using zemra::odbc::Dialect;

namespace {

const char* BackendFolder(Dialect d) {
  switch (d) {
    case Dialect::kSqlite:
      return "sqlite";
    case Dialect::kPostgres:
      return "postgresql";
    case Dialect::kSqlServer:
      break;
  }
  return "sqlserver";
}

const char* KindFile(SchemaKind kind) {
  return kind == SchemaKind::kProduct ? "product.sql" : "exchange.sql";
}

std::string Embedded(const std::string& path) {
  for (const EmbeddedSql* e = kEmbeddedSql; e->path; ++e)
    if (path == e->path) return e->text;
  return std::string();
}

void RunScript(CDatabase& db, const std::string& script) {
  db.BeginTrans();
  try {
    for (const std::string& statement : SplitSqlScript(script)) db.ExecuteSQL(statement);
    db.CommitTrans();
  } catch (...) {
    try {
      db.Rollback();
    } catch (...) {
      // The first failure is the one worth reporting.
    }
    throw;
  }
}

}  // namespace

std::string SchemaText(const std::string& backend, SchemaKind kind) {
  return Embedded(backend + "/" + KindFile(kind));
}

std::string SampleText() { return Embedded("sample/product.sql"); }

void CreateSchema(CDatabase& db, SchemaKind kind) {
  std::string script = SchemaText(BackendFolder(db.GetDialect()), kind);
  if (script.empty())
    throw std::runtime_error(std::string("no ") + KindFile(kind) + " schema for this back end");
  RunScript(db, script);
}

void LoadSample(CDatabase& db) { RunScript(db, SampleText()); }

}  // namespace zemra::schema
