// VBScript's operators on plain values.
#include "script/vbscript/operators.h"

#include <algorithm>
#include <cmath>

#include "script/vbscript/convert.h"
#include "script/vbscript/errors.h"

namespace zemra::script::vbscript {
namespace {

// Rank of the numeric result types: the wider of two operands decides.
enum Rank { kByte = 0, kInteger = 1, kLong = 2, kSingle = 3, kDouble = 4, kDate = 5 };

// Empty and Boolean count as Integer, so True + True gives the Integer -2. Null also lands in the
// default case, which is why callers settle Null before they ask for a rank.
Rank RankOf(const Value& v) {
  switch (v.Type()) {
    case VType::kByte: return kByte;
    case VType::kEmpty:
    case VType::kBoolean:
    case VType::kInteger: return kInteger;
    case VType::kLong: return kLong;
    case VType::kSingle: return kSingle;
    case VType::kDate: return kDate;
    default: return kDouble;  // Double, and strings read as numbers
  }
}

// Fits an exact integer result into the narrowest type not below `rank`.
Value IntegerResult(double r, Rank rank) {
  // The tests run from narrow to wide, and each range is checked before its cast because
  // converting an out-of-range double to an integer is undefined. Bytes 200 + 100 fail the Byte
  // test and become the Integer 300; Bytes 5 - 10 become the Integer -5; Integers 32767 + 1 become
  // the Long 32768. A result too big for Long ends as a Double.
  if (rank == kByte && r >= 0 && r <= 255) return Value::Byte(static_cast<uint8_t>(r));
  if (rank <= kInteger && r >= -32768 && r <= 32767) return Value::Integer(static_cast<int16_t>(r));
  if (rank <= kLong && r >= -2147483648.0 && r <= 2147483647.0) return Value::Long(static_cast<int32_t>(r));
  return Value::Double(r);
}

Value NumericResult(double r, Rank rank) {
  if (rank <= kLong) return IntegerResult(r, rank);
  if (rank == kSingle) {
    // A Single result that is too large widens to Double instead of raising an overflow.
    if (std::fabs(r) <= 3.402823466e38) return Value::Single(static_cast<float>(r));
    return Value::Double(r);
  }
  if (std::isinf(r) || std::isnan(r)) Throw(kErrOverflow);
  if (rank == kDate) {
    // The upper bound is exclusive so that the last day keeps its time of day: 2958465.75 passes,
    // 2958466 does not.
    if (!(r >= -657434.0 && r < 2958466.0)) Throw(kErrOverflow);
    return Value::Date(r);
  }
  return Value::Double(r);
}

Rank Wider(const Value& a, const Value& b) {
  // The string "3" with the Integer 4 ranks as kDouble, so their sum 7 is a Double. A Date
  // outranks the rest, so Date + 1 is still a Date.
  Rank ra = RankOf(a), rb = RankOf(b);
  // Byte with Boolean or Empty widens to Integer.
  if ((ra == kByte && b.Type() != VType::kByte) || (rb == kByte && a.Type() != VType::kByte)) {
    ra = std::max(ra, kInteger);
    rb = std::max(rb, kInteger);
  }
  return std::max(ra, rb);
}

Value Arithmetic(BinaryOp op, const Value& a, const Value& b) {
  // Both operands must be non-Null here; ApplyBinary returns Null before it calls this.
  const double x = ToDouble(a), y = ToDouble(b);
  Rank rank = Wider(a, b);
  switch (op) {
    case BinaryOp::kAdd: return NumericResult(x + y, rank);
    case BinaryOp::kSubtract:
      // The difference of two dates is a number of days, not a date.
      if (a.Type() == VType::kDate && b.Type() == VType::kDate) return NumericResult(x - y, kDouble);
      return NumericResult(x - y, rank);
    case BinaryOp::kMultiply:
      // A product with a Date operand is a plain number.
      return NumericResult(x * y, rank == kDate ? kDouble : rank);
    case BinaryOp::kDivide: {
      if (y == 0) {
        // 0 / 0 is reported as overflow, while 1 / 0 is a division by zero.
        if (x == 0) Throw(kErrOverflow);
        Throw(kErrDivisionByZero);
      }
      const double r = x / y;
      if (std::isinf(r)) Throw(kErrOverflow);
      if (rank == kSingle && (a.Type() == VType::kSingle || b.Type() == VType::kSingle) &&
          a.Type() != VType::kDouble && b.Type() != VType::kDouble)
        return NumericResult(r, kSingle);
      // The quotient is not narrowed back to an integer type: 6 / 2 is the Double 3.
      return Value::Double(r);
    }
    case BinaryOp::kPower: {
      const double r = std::pow(x, y);
      // A negative base with a fractional exponent, such as (-8) ^ 0.5, gives NaN and is an
      // invalid call; 0 ^ -1 gives infinity and is an overflow.
      if (std::isnan(r)) Throw(kErrInvalidCall);
      if (std::isinf(r)) Throw(kErrOverflow);
      return Value::Double(r);
    }
    default: break;
  }
  // Integer division and Mod work on Longs.
  const int64_t p = ToLong(a), q = ToLong(b);
  if (q == 0) Throw(kErrDivisionByZero);
  Rank intRank = std::min(rank, kLong);
  if (rank > kLong) intRank = kLong;
  const int64_t r = op == BinaryOp::kIntDivide ? p / q : p % q;
  return IntegerResult(static_cast<double>(r), intRank);
}

// Bitwise operators: Boolean op Boolean stays Boolean; otherwise Integer or Long.
Value Logical(BinaryOp op, const Value& a, const Value& b) {
  // One Null operand does not always make the result Null: where the other side alone settles each
  // bit, that result is returned. False And Null is False, True Or Null is True, but 5 And Null is
  // Null.
  if (a.IsNull() || b.IsNull()) {
    const Value& other = a.IsNull() ? b : a;
    if (other.IsNull()) return Value::Null();
    const int32_t o = ToLong(other);
    switch (op) {
      case BinaryOp::kAnd:
        if (o == 0) return other.Type() == VType::kBoolean ? Value::Boolean(false) : IntegerResult(0, RankOf(other));
        return Value::Null();
      case BinaryOp::kOr:
        if (o == -1) return other.Type() == VType::kBoolean ? Value::Boolean(true) : IntegerResult(-1, RankOf(other));
        return Value::Null();
      case BinaryOp::kImp:
        // Imp is (Not a) Or b, so the side matters: a right operand of -1 settles it, or a left
        // operand of 0.
        if (a.IsNull()) {
          if (o == -1) return other.Type() == VType::kBoolean ? Value::Boolean(true) : IntegerResult(-1, RankOf(other));
          return Value::Null();
        }
        if (o == 0) return other.Type() == VType::kBoolean ? Value::Boolean(true) : IntegerResult(-1, RankOf(other));
        return Value::Null();
      default: return Value::Null();
    }
  }
  // True is -1, all bits set, so the same bitwise code serves Booleans and numbers.
  const int32_t x = ToLong(a), y = ToLong(b);
  int32_t r = 0;
  switch (op) {
    case BinaryOp::kAnd: r = x & y; break;
    case BinaryOp::kOr: r = x | y; break;
    case BinaryOp::kXor: r = x ^ y; break;
    case BinaryOp::kEqv: r = ~(x ^ y); break;
    case BinaryOp::kImp: r = ~x | y; break;
    default: break;
  }
  if (a.Type() == VType::kBoolean && b.Type() == VType::kBoolean) return Value::Boolean(r != 0);
  Rank rank = std::min(Wider(a, b), kLong);
  // The cast keeps the low eight bits: 5 Eqv 3 gives -7, which as a Byte is 249.
  if (a.Type() == VType::kByte && b.Type() == VType::kByte) return Value::Byte(static_cast<uint8_t>(r));
  if (rank <= kInteger && r >= -32768 && r <= 32767) return Value::Integer(static_cast<int16_t>(r));
  return Value::Long(r);
}

int CompareNumbers(double x, double y) { return x < y ? -1 : x > y ? 1 : 0; }

// Text order of the comparison operators: the user locale's (US English) order, which sorts by
// letter first and puts a lower-case letter before its capital; equal only when equal exactly.
int CompareText(const std::u16string& x, const std::u16string& y, bool textCompare) {
  auto fold = [](char16_t c) -> char16_t {
    if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c + 32);
    // 0xD7 is the multiplication sign, not a letter, and adding 32 would turn it into the division
    // sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
  };
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t a = fold(x[i]), b = fold(y[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // On a common prefix the shorter string sorts first, before case is looked at: "Ab" is below
  // "abc".
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  if (textCompare) return 0;
  // The lengths are equal by now, so n covers both strings whole.
  for (size_t i = 0; i < n; ++i) {
    if (x[i] == y[i]) continue;
    // Same letter, different case: the lower-case one first.
    return x[i] > y[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

int Compare(const Value& a, const Value& b, CompareHints, bool textCompare) {
  // 2 is no ordering: callers must test for it before they use the sign. Null is tested first, so
  // Null against an array gives 2 and does not throw.
  if (a.IsNull() || b.IsNull()) return 2;
  if (a.IsObject() || b.IsObject() || a.IsArray() || b.IsArray()) Throw(kErrTypeMismatch);
  const bool sa = a.IsString(), sb = b.IsString();
  if (sa && sb) return CompareText(a.AsString(), b.AsString(), textCompare);
  if (sa && b.IsEmpty()) return CompareText(a.AsString(), u"", textCompare);
  if (sb && a.IsEmpty()) return CompareText(u"", b.AsString(), textCompare);
  // A number is below any text: "5" = 5 is False, as the language defines it.
  if (sa || sb) return sa ? 1 : -1;
  return CompareNumbers(ToDouble(a), ToDouble(b));
}

Value ApplyBinary(BinaryOp op, const Value& a, const Value& b, CompareHints hints) {
  switch (op) {
    case BinaryOp::kConcat: {
      // A single Null joins as empty text, so Null & "a" is "a"; two Nulls give Null.
      if (a.IsNull() && b.IsNull()) return Value::Null();
      std::u16string s = a.IsNull() ? std::u16string() : ToString(a);
      if (!b.IsNull()) s += ToString(b);
      return Value::String(std::move(s));
    }
    case BinaryOp::kAdd:
      if (a.IsNull() || b.IsNull()) return Value::Null();
      // Two strings are joined, so "1" + "2" is "12", while "1" + 2 goes to Arithmetic and gives
      // 3.
      if (a.IsString() && b.IsString()) return Value::String(a.AsString() + b.AsString());
      if (a.IsString() && b.IsEmpty()) return a;
      if (b.IsString() && a.IsEmpty()) return b;
      return Arithmetic(op, a, b);
    case BinaryOp::kSubtract:
    case BinaryOp::kMultiply:
    case BinaryOp::kDivide:
    case BinaryOp::kIntDivide:
    case BinaryOp::kMod:
    case BinaryOp::kPower:
      if (a.IsNull() || b.IsNull()) return Value::Null();
      return Arithmetic(op, a, b);
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
    case BinaryOp::kXor:
    case BinaryOp::kEqv:
    case BinaryOp::kImp:
      return Logical(op, a, b);
    default: break;
  }
  // Only the comparison operators should get this far, since the others have returned above.
  const int c = Compare(a, b, hints);
  if (c == 2) return Value::Null();
  switch (op) {
    case BinaryOp::kEqual: return Value::Boolean(c == 0);
    case BinaryOp::kNotEqual: return Value::Boolean(c != 0);
    case BinaryOp::kLess: return Value::Boolean(c < 0);
    case BinaryOp::kGreater: return Value::Boolean(c > 0);
    case BinaryOp::kLessEqual: return Value::Boolean(c <= 0);
    case BinaryOp::kGreaterEqual: return Value::Boolean(c >= 0);
    default: Throw(kErrSyntax);
  }
}

Value Negate(const Value& v) {
  switch (v.Type()) {
    case VType::kNull: return Value::Null();
    case VType::kEmpty: return Value::Integer(0);
    case VType::kByte:
    case VType::kBoolean:
    // Negating as a double lets -(-32768) become the Long 32768 instead of wrapping. Passing
    // kInteger also turns Byte 5 into the Integer -5.
    case VType::kInteger: return IntegerResult(-static_cast<double>(v.AsLong()), kInteger);
    case VType::kLong: return IntegerResult(-static_cast<double>(v.AsLong()), kLong);
    case VType::kSingle: return Value::Single(static_cast<float>(-v.AsDouble()));
    case VType::kDate: return Value::Date(-v.AsDouble());
    default: return Value::Double(-ToDouble(v));
  }
}

Value Not(const Value& v) {
  switch (v.Type()) {
    case VType::kNull: return Value::Null();
    case VType::kBoolean: return Value::Boolean(!v.AsBoolean());
    // The cast drops the bits above the Byte, so Not 5 is 250; for an Integer it is -6.
    case VType::kByte: return Value::Byte(static_cast<uint8_t>(~v.AsLong()));
    case VType::kEmpty:
    case VType::kInteger: return Value::Integer(static_cast<int16_t>(~v.AsLong()));
    default: {
      const int32_t x = ToLong(v);
      if (v.Type() == VType::kLong || x < -32768 || x > 32767) return Value::Long(~x);
      return Value::Long(~x);
    }
  }
}

}  // namespace zemra::script::vbscript
