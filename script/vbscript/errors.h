// Run-time and compile errors with VBScript's own numbers and texts. A ScriptError travels as a C++
// exception inside the interpreter and becomes the Err object's state or the page's error report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zemra::script::vbscript {

// Error numbers a program can see in Err.Number.
enum ErrorNumber : int32_t {
  kErrInvalidCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscript = 9,
  kErrArrayFixed = 10,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrOutOfStack = 28,
  kErrNotDefined = 35,
  kErrInvalidNull = 94,
  kErrObjectRequired = 424,
  kErrCannotCreate = 429,
  kErrNoSuchMember = 438,
  kErrNoSuchAction = 445,
  kErrArgNotOptional = 449,
  kErrWrongArgs = 450,
  kErrNotCollection = 451,
  kErrUndefinedVariable = 500,
  kErrIllegalAssignment = 501,
  kErrUnqualifiedReference = 505,
  kErrClassNotDefined = 506,
  kErrSyntax = 1002,
  kErrExpectedColon = 1003,
  kErrExpectedLParen = 1005,
  kErrExpectedRParen = 1006,
  kErrExpectedIdentifier = 1010,
  kErrExpectedEquals = 1011,
  kErrExpectedIf = 1012,
  kErrExpectedTo = 1013,
  kErrExpectedExpression = 1015,
  kErrExpectedEnd = 1014,
  kErrExpectedStatement = 1024,
  kErrExpectedEndOfStatement = 1025,
  kErrInvalidCharacter = 1032,
  kErrUnterminatedString = 1033,
  kErrNameRedefined = 1041,
  kErrInvalidExit = 1039,
  kErrExpectedLoop = 1020,
  kErrExpectedNext = 1019,
  kErrExpectedWend = 1018,
  kErrExpectedThen = 1017,
  kErrExpectedSelect = 1045,
  kErrExpectedCase = 1046,
  kErrExpectedIn = 1047,
  kErrExpectedWhileUntil = 1049,
  kErrExpectedClass = 1050,
  kErrTimeout = 0x7FFF0001,  // a run ended by Interrupt; not a VBScript number, never caught
};

// Returns VBScript's text for an error number ("Type mismatch"), or "Unknown runtime error".
const char* ErrorText(int32_t number);

// Maps an HRESULT from IDispatch to the error number a VBScript program sees (DISP_E_TYPEMISMATCH
// is 13, DISP_E_MEMBERNOTFOUND 438, ...); other failures keep the HRESULT itself as the number.
int32_t ErrorFromHresult(int32_t hr);

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int32_t number, std::u16string description = std::u16string(),
              std::u16string source = std::u16string());
  int32_t number;
  std::u16string description;  // empty: ErrorText(number)
  std::u16string source;
  int line = 0;  // 1-based line of the statement that failed, 0 when not known yet
  int column = 0;
  bool compile = false;  // found while parsing, before anything ran
};

// Throws ScriptError(number).
[[noreturn]] void Throw(int32_t number);

}  // namespace zemra::script::vbscript
