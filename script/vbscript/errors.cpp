// VBScript's error texts and the HRESULT mapping.
#include "script/vbscript/errors.h"

#include "platform/com/types.h"

namespace zemra::script::vbscript {

// Gives script errors their numbers and texts. ErrorText supplies the wording for a number,
// ErrorFromHresult turns a failed COM call into a number, and Throw and the ScriptError
// constructor wrap the result in a C++ exception. An empty description stays empty in the
// exception and ErrorText is used just for what(), so code that reads description must fill in the
// wording itself, as Interpreter::SetErr does. A new error number needs a case here, or it reads
// as "Unknown runtime error".
const char* ErrorText(int32_t number) {
  switch (number) {
    case kErrInvalidCall: return "Invalid procedure call or argument";
    case kErrOverflow: return "Overflow";
    case kErrOutOfMemory: return "Out of memory";
    case kErrSubscript: return "Subscript out of range";
    case kErrArrayFixed: return "This array is fixed or temporarily locked";
    case kErrDivisionByZero: return "Division by zero";
    case kErrTypeMismatch: return "Type mismatch";
    case kErrOutOfStack: return "Out of stack space";
    case kErrNotDefined: return "Sub or Function not defined";
    case kErrInvalidNull: return "Invalid use of Null";
    case kErrObjectRequired: return "Object required";
    case kErrCannotCreate: return "ActiveX component can't create object";
    case kErrNoSuchMember: return "Object doesn't support this property or method";
    case kErrNoSuchAction: return "Object doesn't support this action";
    case kErrArgNotOptional: return "Argument not optional";
    case kErrWrongArgs: return "Wrong number of arguments or invalid property assignment";
    case kErrNotCollection: return "Object not a collection";
    case kErrUndefinedVariable: return "Variable is undefined";
    case kErrIllegalAssignment: return "Illegal assignment";
    case kErrUnqualifiedReference: return "Invalid or unqualified reference";
    case kErrClassNotDefined: return "Class not defined";
    case kErrSyntax: return "Syntax error";
    case kErrExpectedColon: return "Expected ':'";
    case kErrExpectedLParen: return "Expected '('";
    case kErrExpectedRParen: return "Expected ')'";
    case kErrExpectedIdentifier: return "Expected identifier";
    case kErrExpectedEquals: return "Expected '='";
    case kErrExpectedIf: return "Expected 'If'";
    case kErrExpectedTo: return "Expected 'To'";
    case kErrExpectedEnd: return "Expected 'End'";
    case kErrExpectedStatement: return "Expected statement";
    case kErrExpectedExpression: return "Expected expression";
    case kErrExpectedEndOfStatement: return "Expected end of statement";
    case kErrInvalidCharacter: return "Invalid character";
    case kErrUnterminatedString: return "Unterminated string constant";
    case kErrNameRedefined: return "Name redefined";
    case kErrInvalidExit: return "Invalid 'exit' statement";
    case kErrExpectedLoop: return "Expected 'Loop'";
    case kErrExpectedNext: return "Expected 'Next'";
    case kErrExpectedWend: return "Expected 'Wend'";
    case kErrExpectedThen: return "Expected 'Then'";
    case kErrExpectedSelect: return "Expected 'Select'";
    case kErrExpectedCase: return "Expected 'Case'";
    case kErrExpectedIn: return "Expected 'In'";
    case kErrExpectedWhileUntil: return "Expected 'While', 'Until' or end of statement";
    case kErrExpectedClass: return "Expected 'Class'";
    case kErrTimeout: return "The script ran longer than its time-out";
    default: return "Unknown runtime error";
  }
}

// Several HRESULTs may share one number: an unknown name and a missing member both become 438.
// Expects a failure code; a success code would come back as if it were an error number.
int32_t ErrorFromHresult(int32_t hr) {
  switch (hr) {
    case DISP_E_TYPEMISMATCH: return kErrTypeMismatch;
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return kErrNoSuchMember;
    case DISP_E_BADPARAMCOUNT: return kErrWrongArgs;
    case DISP_E_PARAMNOTOPTIONAL: return kErrArgNotOptional;
    case DISP_E_OVERFLOW: return kErrOverflow;
    case DISP_E_BADINDEX: return kErrSubscript;
    case DISP_E_DIVBYZERO: return kErrDivisionByZero;
    case DISP_E_NOTACOLLECTION: return kErrNotCollection;
    case E_OUTOFMEMORY: return kErrOutOfMemory;
    case E_INVALIDARG: return kErrInvalidCall;
    case REGDB_E_CLASSNOTREG:
    case CO_E_CLASSSTRING: return kErrCannotCreate;
    // For example 0x800A01B6 has the low word 0x01B6 and gives 438, while 0x80004005 matches
    // nothing and is returned whole, as a negative number. The comparison is done unsigned because
    // these codes have the top bit set.
    default:
      // Codes in the FACILITY_CONTROL range carry a VBScript number in their low word.
      if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x800A0000u) return hr & 0xFFFF;
      return hr;
  }
}

// Makes the narrow text for what(). Characters outside ASCII become '?', so the full text has to
// be taken from ScriptError::description.
static std::string Narrow(int32_t number, const std::u16string& description) {
  if (description.empty()) return ErrorText(number);
  std::string out;
  for (char16_t c : description) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The base class is initialised before the members, so Narrow reads the description while it is
// still intact; the moves come afterwards.
ScriptError::ScriptError(int32_t number, std::u16string description, std::u16string source)
    : std::runtime_error(Narrow(number, description)),
      number(number),
      description(std::move(description)),
      source(std::move(source)) {}

void Throw(int32_t number) { throw ScriptError(number); }

}  // namespace zemra::script::vbscript
