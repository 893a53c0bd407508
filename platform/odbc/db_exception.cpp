// CDBException: a plain value type; the last one made on a thread is kept for its error information.
#include "platform/odbc/db_exception.h"

#include <utility>

namespace zemra::odbc {

namespace {

CDBException& ThreadLast() {
  thread_local CDBException last;
  return last;
}

}  // namespace

CDBException::CDBException(std::string sqlState, long nativeError, std::string error)
    : m_strSqlState(std::move(sqlState)), m_nNativeError(nativeError), m_strError(std::move(error)) {
  NoteDbException(*this);
}

void NoteDbException(const CDBException& e) {
  try {
    ThreadLast() = e;
  } catch (...) {
    // Memory ran out: the exception itself still carries its reason.
  }
}

const CDBException& LastDbException() { return ThreadLast(); }

void ForgetLastDbException() { ThreadLast() = CDBException(); }

const char* CDBException::what() const noexcept { return m_strError.c_str(); }

}  // namespace zemra::odbc
