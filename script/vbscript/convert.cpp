// Coercions between VBScript values.
#include "script/vbscript/convert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/com/utf.h"
#include "script/vbscript/date_time.h"
#include "script/vbscript/errors.h"

namespace zemra::script::vbscript {

using zemra::com::NarrowUtf16;
using zemra::com::WidenUtf8;

std::u16string Utf16(const std::string& text) { return WidenUtf8(text); }
std::string Utf8(const std::u16string& text) { return NarrowUtf16(text.data(), text.size()); }

// Folds ASCII letters only, so the result does not depend on locale and keeps its length; a letter
// such as É stays as it is.
std::u16string FoldName(const std::u16string& name) {
  std::u16string out(name);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

double RoundEven(double d) { return std::nearbyint(d); }  // the default rounding mode is to even

std::u16string FormatNumberText(double d, bool single) {
  // Also catches negative zero, which %G would print as "-0".
  if (d == 0) return u"0";
  char buf[64];
  // Limiting the significant digits hides binary noise: the double sum 0.1 + 0.2 prints as 0.3,
  // and a Single holding 0.1 prints as 0.1 even though it was widened to double.
  std::snprintf(buf, sizeof buf, single ? "%.7G" : "%.15G", d);
  return Utf16(buf);
}

std::u16string ToString(const Value& v) {
  switch (v.Type()) {
    case VType::kEmpty: return std::u16string();
    case VType::kNull: Throw(kErrInvalidNull);
    case VType::kInteger:
    case VType::kLong:
    case VType::kByte: return Utf16(std::to_string(v.AsLong()));
    case VType::kSingle: return FormatNumberText(v.AsDouble(), true);
    case VType::kDouble: return FormatNumberText(v.AsDouble(), false);
    case VType::kDate: return FormatDate(v.AsDouble());
    case VType::kBoolean: return v.AsBoolean() ? u"True" : u"False";
    case VType::kString: return v.AsString();
    case VType::kError: return Utf16("Error " + std::to_string(v.AsScode()));
    case VType::kByteArray: {
      // Two bytes a character, as a byte array reads as text.
      std::u16string out;
      const std::string& b = v.AsBytes();
      // The low byte comes first, so 0x41 0x00 gives "A". The i + 1 bound drops an odd last byte:
      // three bytes give one character.
      for (size_t i = 0; i + 1 < b.size(); i += 2)
        out += static_cast<char16_t>(static_cast<uint8_t>(b[i]) | (static_cast<uint8_t>(b[i + 1]) << 8));
      return out;
    }
    default: Throw(kErrTypeMismatch);
  }
}

// Accepts the whole text or nothing: after the blanks are trimmed, every remaining character must
// belong to the number. On false, *out is left unwritten, so callers must test the result first.
bool ParseNumber(const std::u16string& text, double* out) {
  size_t i = 0, n = text.size();
  auto blank = [&](char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0; };
  while (i < n && blank(text[i])) ++i;
  while (n > i && blank(text[n - 1])) --n;
  if (i == n) return false;
  if (text[i] == '&' && i + 1 < n) {
    char16_t kind = text[i + 1];
    int base = (kind == 'h' || kind == 'H') ? 16 : (kind == 'o' || kind == 'O') ? 8 : 0;
    if (base == 0) return false;
    i += 2;
    if (i == n) return false;
    uint64_t value = 0;
    for (; i < n; ++i) {
      int digit;
      char16_t c = text[i];
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      if (digit >= base) return false;
      value = value * base + digit;
      // Checked after each digit, so the 64-bit accumulator can never wrap however long the text
      // is.
      if (value > 0xFFFFFFFFull) return false;
    }
    // &HFFFF reads as -1 (Integer) and &HFFFFFFFF as -1 (Long), as literals do.
    if (value <= 0xFFFF) *out = static_cast<int16_t>(value);
    else *out = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
  }
  std::string ascii;
  size_t j = i;
  if (text[j] == '+' || text[j] == '-') ascii += static_cast<char>(text[j++]);
  bool digits = false, point = false;
  for (; j < n; ++j) {
    char16_t c = text[j];
    if (c >= '0' && c <= '9') {
      ascii += static_cast<char>(c);
      digits = true;
    } else if (c == ',' && digits && !point) {
      // Group sizes are not checked: "1,234.5" and "12,34.5" both read as 1234.5. A comma before
      // the first digit or after the point ends the scan, and the text is then refused.
      continue;  // US thousands separator
    } else if (c == '.' && !point) {
      ascii += '.';
      point = true;
    } else {
      break;
    }
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass while "." and "-" fail.
  if (!digits) return false;
  if (j < n && (text[j] == 'e' || text[j] == 'E' || text[j] == 'd' || text[j] == 'D')) {
    // strtod does not know the D exponent, so both letters become e: "1D3" reads as 1000.
    ascii += 'e';
    ++j;
    if (j < n && (text[j] == '+' || text[j] == '-')) ascii += static_cast<char>(text[j++]);
    bool expDigits = false;
    for (; j < n && text[j] >= '0' && text[j] <= '9'; ++j) {
      ascii += static_cast<char>(text[j]);
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (j != n) return false;
  char* end = nullptr;
  double d = std::strtod(ascii.c_str(), &end);
  // A magnitude too large for a double, such as "1e999", counts as not a number.
  if (std::isinf(d)) return false;
  *out = d;
  return true;
}

double ToDouble(const Value& v) {
  switch (v.Type()) {
    case VType::kEmpty: return 0;
    case VType::kNull: Throw(kErrInvalidNull);
    case VType::kInteger:
    case VType::kLong:
    case VType::kByte: return v.AsLong();
    case VType::kBoolean: return v.AsBoolean() ? -1 : 0;
    case VType::kSingle:
    case VType::kDouble:
    case VType::kDate: return v.AsDouble();
    case VType::kString: {
      double d;
      if (ParseNumber(v.AsString(), &d)) return d;
      // The words are tried only after ParseNumber fails, and give the same -1 and 0 as real
      // Booleans.
      if (FoldName(v.AsString()) == u"true") return -1;
      if (FoldName(v.AsString()) == u"false") return 0;
      Throw(kErrTypeMismatch);
    }
    default: Throw(kErrTypeMismatch);
  }
}

int32_t ToLong(const Value& v) {
  if (v.Type() == VType::kLong || v.Type() == VType::kInteger || v.Type() == VType::kByte) return v.AsLong();
  double d = RoundEven(ToDouble(v));
  // The range is tested after rounding and before the cast, which would be undefined out of range.
  // The negated form also sends NaN to the overflow error.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) Throw(kErrOverflow);
  return static_cast<int32_t>(d);
}

int16_t ToInteger(const Value& v) {
  double d = RoundEven(ToDouble(v));
  // Rounding to even decides the edges: 32767.5 becomes 32768 and overflows, while -32768.5
  // becomes -32768 and fits.
  if (!(d >= -32768.0 && d <= 32767.0)) Throw(kErrOverflow);
  return static_cast<int16_t>(d);
}

uint8_t ToByte(const Value& v) {
  double d = RoundEven(ToDouble(v));
  if (!(d >= 0 && d <= 255.0)) Throw(kErrOverflow);
  return static_cast<uint8_t>(d);
}

bool ToBoolean(const Value& v) {
  switch (v.Type()) {
    case VType::kBoolean: return v.AsBoolean();
    case VType::kString: {
      std::u16string f = FoldName(v.AsString());
      size_t a = f.find_first_not_of(u' '), b = f.find_last_not_of(u' ');
      // For text that is empty or all spaces, a is npos and substr would throw std::out_of_range.
      // Such text falls through to the type mismatch.
      if (a != std::u16string::npos) f = f.substr(a, b - a + 1);
      if (f == u"true" || f == u"#true#") return true;
      if (f == u"false" || f == u"#false#") return false;
      double d;
      if (ParseNumber(v.AsString(), &d)) return d != 0;
      Throw(kErrTypeMismatch);
    }
    default: return ToDouble(v) != 0;
  }
}

double ToDate(const Value& v) {
  switch (v.Type()) {
    case VType::kDate: return v.AsDouble();
    case VType::kString: {
      double d;
      // The date reading takes precedence; text is tried as a plain serial number only when
      // ParseDate refuses it.
      if (ParseDate(v.AsString(), &d)) return d;
      if (ParseNumber(v.AsString(), &d)) return d;
      Throw(kErrTypeMismatch);
    }
    default: {
      double d = ToDouble(v);
      // The upper bound is exclusive so that a time of day on the last date still passes:
      // 2958465.75 is accepted, 2958466 is not.
      if (!(d >= -657434.0 && d < 2958466.0)) Throw(kErrOverflow);
      return d;
    }
  }
}

bool IsNumericValue(const Value& v) {
  switch (v.Type()) {
    case VType::kEmpty:
    case VType::kInteger:
    case VType::kLong:
    case VType::kSingle:
    case VType::kDouble:
    case VType::kBoolean:
    case VType::kByte: return true;
    case VType::kString: {
      double d;
      return ParseNumber(v.AsString(), &d);
    }
    default: return false;
  }
}

std::u16string TypeNameOf(const Value& v) {
  switch (v.Type()) {
    case VType::kEmpty: return u"Empty";
    case VType::kNull: return u"Null";
    case VType::kInteger: return u"Integer";
    case VType::kLong: return u"Long";
    case VType::kSingle: return u"Single";
    case VType::kDouble: return u"Double";
    case VType::kDate: return u"Date";
    case VType::kString: return u"String";
    case VType::kBoolean: return u"Boolean";
    case VType::kByte: return u"Byte";
    case VType::kError: return u"Error";
    case VType::kArray: return u"Variant()";
    case VType::kByteArray: return u"Byte()";
    case VType::kObject: return v.AsObject() == nullptr ? u"Nothing" : u"Object";
  }
  // Reached only by a type that has no case above.
  return u"Unknown";
}

}  // namespace zemra::script::vbscript
