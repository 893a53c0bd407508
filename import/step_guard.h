// The one kind of failure an import step turns into its own result code: a statement or query the
// database refused (CDBException), or one the import refused to build because a number value was not
// a numeric literal (CInvalidValue). Anything else goes up to ImportToORLO.
#pragma once

#include <utility>

#include "import/value_list.h"
#include "platform/odbc/db_exception.h"

namespace zemra::importing {

using zemra::odbc::CDBException;

// Runs f; returns true when it raised a database error or met an invalid number value.
template <class F>
bool Failed(F&& f) {
  try {
    std::forward<F>(f)();
    return false;
  } catch (const CDBException&) {
    return true;
  } catch (const CInvalidValue& e) {
    // Made only to leave the reason for the error information, as a refused statement would.
    static_cast<void>(CDBException("22018", 0, e.what()));
    return true;
  }
}

}  // namespace zemra::importing
