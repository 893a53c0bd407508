// Creates the product or the exchange schema, and loads the sample product data, through an open
// connection, in the form that the back end behind it needs. The DDL is embedded at build time.
#pragma once

#include <string>

namespace zemra::odbc {
class CDatabase;
}  // namespace zemra::odbc

namespace zemra::schema {

using zemra::odbc::CDatabase;

enum class SchemaKind { kProduct, kExchange };

// Creates every table and index of kind on db (SQLite or PostgreSQL). Throws CDBException; a
// SQL Server connection gets the SQL Server DDL when one exists, otherwise std::runtime_error.
void CreateSchema(CDatabase& db, SchemaKind kind);

// Inserts the sample project into a product schema created by CreateSchema. Throws CDBException.
void LoadSample(CDatabase& db);

// Returns the embedded DDL text for a back end ("sqlite" or "postgresql") and kind (empty if none).
std::string SchemaText(const std::string& backend, SchemaKind kind);
// Returns the embedded sample data text.
std::string SampleText();

}  // namespace zemra::schema
