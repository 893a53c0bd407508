// CDBException: a plain value type; the text stays with the exception and goes nowhere else.
#include "platform/odbc/db_exception.h"

#include <utility>

namespace zemra::odbc {

CDBException::CDBException(std::string sqlState, long nativeError, std::string error)
    : m_strSqlState(std::move(sqlState)), m_nNativeError(nativeError), m_strError(std::move(error)) {}

const char* CDBException::what() const noexcept { return m_strError.c_str(); }

}  // namespace zemra::odbc
