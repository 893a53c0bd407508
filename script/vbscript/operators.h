// VBScript's operators on plain values (objects already resolved to their default value): the
// result types, Null propagation, overflow promotion from Byte to Integer to Long to Double, and
// the comparison rules for mixed strings and numbers.
#pragma once

#include "script/vbscript/value.h"

namespace zemra::script::vbscript {

enum class BinaryOp {
  kAdd, kSubtract, kMultiply, kDivide, kIntDivide, kMod, kPower, kConcat,
  kEqual, kNotEqual, kLess, kGreater, kLessEqual, kGreaterEqual,
  kAnd, kOr, kXor, kEqv, kImp,
};

// How a side of a comparison was written: a literal is converted to the other side's type.
struct CompareHints {
  bool leftLiteral = false;
  bool rightLiteral = false;
};

// Applies the operator; throws ScriptError on type mismatch, overflow or division by zero.
Value ApplyBinary(BinaryOp op, const Value& left, const Value& right, CompareHints hints = {});
// Unary minus and Not.
Value Negate(const Value& v);
Value Not(const Value& v);

// Three-way comparison as the comparison operators make it: -1, 0, 1, or 2 when either is Null.
int Compare(const Value& left, const Value& right, CompareHints hints = {}, bool textCompare = false);

}  // namespace zemra::script::vbscript
