// Sanitized builds only (ZEMRA_SANITIZE): the ODBC connect calls with allocations made inside them left
// out of the leak check. The SQLite driver loads the ODBC installer library for each connection and
// unloads it with that library's settings cache still allocated; by the time of the report the library
// is gone, so its frames have no name a suppressions file could match. Linked into every sanitized
// program and component, each function goes on to the driver manager's own.
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>
#include <sql.h>
#include <sqlext.h>

namespace {

// Returns the next definition of `name` after this one: the driver manager's.
template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                                              SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                              SQLUSMALLINT completion) {
  using Function = SQLRETURN(SQL_API*)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                       SQLSMALLINT*, SQLUSMALLINT);
  static const Function next = Next<Function>("SQLDriverConnect");
  __lsan::ScopedDisabler driverAllocations;
  return next(dbc, window, in, inLength, out, outMax, outLength, completion);
}

extern "C" SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user,
                                        SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength) {
  using Function = SQLRETURN(SQL_API*)(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT);
  static const Function next = Next<Function>("SQLConnect");
  __lsan::ScopedDisabler driverAllocations;
  return next(dbc, dsn, dsnLength, user, userLength, password, passwordLength);
}
