// Database failures as error information.
#include "frame/database_failure.h"

#include "frame/error_info.h"
#include "platform/odbc/db_exception.h"

namespace zemra::frame {

using zemra::odbc::CDBException;

namespace {

bool IsConnectionState(const std::string& state) {
  return state.rfind("08", 0) == 0 || state.rfind("28", 0) == 0 || state.rfind("IM", 0) == 0;
}

}  // namespace

void SetDatabaseFailureInfo(const char* progId, const std::string& step, FailureKind kind,
                            std::initializer_list<const std::string*> secrets) {
  try {
    const CDBException& last = zemra::odbc::LastDbException();
    std::string detail;
    if (!last.m_strSqlState.empty()) detail = "SQLSTATE " + last.m_strSqlState;
    if (!last.m_strError.empty()) detail += (detail.empty() ? "" : ": ") + last.m_strError;
    // The driver's further records go on the same line: the reason is one line of a message.
    for (size_t at = detail.find('\n'); at != std::string::npos; at = detail.find('\n', at))
      detail.replace(at, 1, "; ");
    if (IsConnectionState(last.m_strSqlState)) kind = FailureKind::kCannotConnect;
    SetFailureInfo(progId, step, detail, kind, secrets);
  } catch (...) {
    ClearFailureInfo();
  }
}

void BeginDatabaseCall() {
  zemra::odbc::ForgetLastDbException();
  ClearFailureInfo();
}

}  // namespace zemra::frame
