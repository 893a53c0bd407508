// The one error type of the database layer: every failing ODBC call becomes a CDBException that
// carries the driver's SQLSTATE, native code and text. Callers catch it per step; its text reaches a
// caller only through the components' error information, with any password masked.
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

// The last CDBException made with a state and text on this thread since ForgetLastDbException (one
// with all fields empty when none was): the reason a step that turned it into its result code
// failed, for the error information the component then leaves.
const CDBException& LastDbException();
void ForgetLastDbException();
// Makes e the last one (the constructor with a state and text does it itself).
void NoteDbException(const CDBException& e);

}  // namespace zemra::odbc
