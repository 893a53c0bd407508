// Diagnostics of a failed ODBC call: the first record carries the SQLSTATE that callers test; the
// texts of all records are kept so that a test failure shows the driver's whole story.
#include "platform/odbc/odbc_sql.h"
#include "platform/odbc/odbc_error.h"

namespace zemra::odbc {

CDBException MakeDbException(SQLSMALLINT handleType, SQLHANDLE handle, const char* context) {
  CDBException e;
  if (handle != SQL_NULL_HANDLE) {
    for (SQLSMALLINT rec = 1; rec <= 5; ++rec) {
      SQLCHAR state[6] = {0};
      SQLINTEGER native = 0;
      SQLCHAR text[1024] = {0};
      SQLSMALLINT textLen = 0;
      SQLRETURN rc = SQLGetDiagRec(handleType, handle, rec, state, &native, text, sizeof text,
                                   &textLen);
      if (!OdbcOk(rc)) break;
      if (rec == 1) {
        e.m_strSqlState = reinterpret_cast<char*>(state);
        e.m_nNativeError = native;
      } else {
        e.m_strError += "\n";
      }
      e.m_strError += reinterpret_cast<char*>(text);
    }
  }
  if (e.m_strError.empty()) e.m_strError = std::string(context) + " failed";
  NoteDbException(e);
  return e;
}

}  // namespace zemra::odbc
