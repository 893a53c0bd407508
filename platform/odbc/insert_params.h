// Turns the literal values of an INSERT ... VALUES(...) into parameter markers, so that inserts of
// the same shape share one prepared statement and each row costs an execute, not a parse.
#pragma once

#include <string>

#include "platform/odbc/dialect.h"
#include "platform/odbc/sql_params.h"

namespace zemra::odbc {

// For an INSERT whose VALUES list holds literals, returns the text with every value that is a
// literal on its own (a number, a unary minus included, or an apostrophe literal) replaced by a
// marker, and the literals in order; the second argument of CONVERT(type,literal) counts as such a
// value. On SQLite a decimal becomes "CAST(? AS REAL)" with its text bound, so that the engine
// reads it with the very conversion it gives a literal; on PostgreSQL "CAST(? AS NUMERIC)", the type
// of a decimal literal, so that an integer column takes 0.0 as it takes the literal. NULL, expressions, integers beyond 64 bits
// and numbers with an exponent stay as written. Any other statement, and a text holding a comment or
// more than one statement, gives no parameters.
ParameterizedSql ParameterizeInsert(const std::string& sql, Dialect dialect);

}  // namespace zemra::odbc
