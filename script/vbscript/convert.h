// Coercions between VBScript values: what CStr, CDbl, CLng, CBool, CDate and the operators apply.
// Each throws ScriptError 13 (Type mismatch), 6 (Overflow) or 94 (Invalid use of Null) as
// VBScript does. Objects must be resolved to their default value first (the interpreter does it).
#pragma once

#include <string>

#include "script/vbscript/value.h"

namespace zemra::script::vbscript {

// The text of a value: numbers in VBScript's form ("0.5", "1E+20"), dates as FormatDate, booleans
// as "True"/"False", Empty as "". Null and arrays fail.
std::u16string ToString(const Value& v);
// A number as CStr writes it.
std::u16string FormatNumberText(double d, bool single);

double ToDouble(const Value& v);
// Rounds half to even as CLng does; fails with Overflow outside the 32-bit range.
int32_t ToLong(const Value& v);
int16_t ToInteger(const Value& v);
uint8_t ToByte(const Value& v);
bool ToBoolean(const Value& v);
double ToDate(const Value& v);

// Reads text as a number the way VBScript does: blanks around it, a sign, digits with US thousands
// separators, a decimal point, an exponent, or &H / &O prefixes. False when it is not one.
bool ParseNumber(const std::u16string& text, double* out);
// True when the value is a number, or text or a date that reads as one (IsNumeric).
bool IsNumericValue(const Value& v);

// Rounds half to even.
double RoundEven(double d);

// The text form used in error messages and TypeName: "Integer", "String", "Nothing", "Variant()".
std::u16string TypeNameOf(const Value& v);

std::u16string Utf16(const std::string& text);
std::string Utf8(const std::u16string& text);
// Lower-case ASCII fold for names (VBScript names are ASCII letters, digits and '_').
std::u16string FoldName(const std::u16string& name);

}  // namespace zemra::script::vbscript
