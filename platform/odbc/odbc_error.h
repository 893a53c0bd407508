// Turns the diagnostics of a failed ODBC call into a CDBException. Internal to platform/odbc.
#pragma once

#include "platform/odbc/odbc_sql.h"

#include <string>

#include "platform/odbc/db_exception.h"

namespace zemra::odbc {

// Returns true when rc is SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
inline bool OdbcOk(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Builds the exception from the first diagnostic record of handle (context names the failed call
// when the driver gave no record).
CDBException MakeDbException(SQLSMALLINT handleType, SQLHANDLE handle, const char* context);

// Throws MakeDbException(...) unless rc succeeded.
inline void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* context) {
  if (!OdbcOk(rc)) throw MakeDbException(handleType, handle, context);
}

}  // namespace zemra::odbc
