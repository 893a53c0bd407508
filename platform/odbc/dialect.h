// The SQL the components write is SQL Server's dialect. These rules turn it into text that SQLite and
// PostgreSQL accept; apostrophe literals are never touched. SQL Server text passes through unchanged.
#pragma once

#include <string>

namespace zemra::odbc {

enum class Dialect { kSqlServer, kSqlite, kPostgres };

// Returns the dialect for a driver's SQL_DBMS_NAME ("SQLite", "PostgreSQL"; anything else: kSqlServer).
Dialect DialectFromDbmsName(const std::string& dbmsName);

// Returns sql adapted to d: drops "dbo." owner qualifiers, unbrackets [name], adds INTO after a leading
// INSERT lacking it, rewrites CONVERT(type,x) as CAST(x AS type), and separates a number glued to a
// following word ("5and" -> "5 and"). Outside '...' literals only. For kSqlServer returns sql itself.
std::string AdaptSql(const std::string& sql, Dialect d);

}  // namespace zemra::odbc
