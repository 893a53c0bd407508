// The one error type of the database layer: every failing ODBC call becomes a CDBException that
// carries the driver's SQLSTATE, native code and text. Callers catch it per step; its text is for
// tests and diagnosis only, never for a page.
#pragma once

#include <exception>
#include <string>

namespace zemra::odbc {

class CDBException : public std::exception {
 public:
  CDBException() = default;
  CDBException(std::string sqlState, long nativeError, std::string error);

  // Returns m_strError (the driver's text, or ours when no driver was involved).
  const char* what() const noexcept override;

  std::string m_strSqlState;  // five characters, e.g. "23000"; empty when no driver record exists
  long m_nNativeError = 0;
  std::string m_strError;
};

}  // namespace zemra::odbc
