// OdbcHandle over SQLAllocHandle and SQLFreeHandle.
#include "platform/odbc/odbc_sql.h"
#include "platform/odbc/odbc_handle.h"

namespace zemra::odbc {

// Frees and allocates ODBC handles by casting the stored kind straight to the ODBC number, which
// holds only while these values agree.
static_assert(static_cast<short>(OdbcHandleType::kEnvironment) == SQL_HANDLE_ENV, "handle kinds");
static_assert(static_cast<short>(OdbcHandleType::kConnection) == SQL_HANDLE_DBC, "handle kinds");
static_assert(static_cast<short>(OdbcHandleType::kStatement) == SQL_HANDLE_STMT, "handle kinds");

// Passing the handle already held would free it and then keep it.
void OdbcHandle::Reset(void* handle) noexcept {
  if (m_handle) SQLFreeHandle(static_cast<SQLSMALLINT>(m_type), static_cast<SQLHANDLE>(m_handle));
  m_handle = handle;
}

short OdbcHandle::Allocate(void* parent) {
  Reset();
  SQLHANDLE handle = SQL_NULL_HANDLE;
  SQLRETURN rc = SQLAllocHandle(static_cast<SQLSMALLINT>(m_type),
                                parent ? static_cast<SQLHANDLE>(parent) : SQL_NULL_HANDLE, &handle);
  // After a failure m_handle stays null from Reset, so diagnostics have to be read from the
  // parent.
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) m_handle = handle;
  return rc;
}

}  // namespace zemra::odbc
