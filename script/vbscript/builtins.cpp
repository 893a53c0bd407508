// VBScript's function library and constants.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/com/typeinfo.h"
#include "script/vbscript/convert.h"
#include "script/vbscript/date_time.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/interpreter.h"

namespace zemra::script::vbscript {
using zemra::com::CComPtr;

namespace {

using Args = std::vector<Value>;

// Implements the functions and constants that scripts can use without declaring them, and
// publishes them in two tables keyed by lower-case name. A function gets the interpreter and its
// argument vector, reads arguments through Arg, which has the interpreter resolve them, converts
// them with the To... helpers and returns a new Value. Bad arguments leave through Throw, while
// Null is passed on as Null by many functions and refused by others. Optional arguments must be
// tested with Given before they are read. Apart from the two static tables, nothing here keeps
// state between calls.
Value Arg(Interpreter& in, Args& a, size_t i) { return in.Resolve(a[i]); }
// An optional argument can be absent in two ways: the vector is too short, or the call left a gap,
// as in f(1, , 3), which arrives as an error value holding DISP_E_PARAMNOTFOUND. Both count as not
// given, so the caller's default applies.
bool Given(const Args& a, size_t i) {
  return i < a.size() && !(a[i].Type() == VType::kError && a[i].AsScode() == DISP_E_PARAMNOTFOUND);
}
std::u16string Str(Interpreter& in, Args& a, size_t i) { return ToString(Arg(in, a, i)); }
int32_t Lng(Interpreter& in, Args& a, size_t i) { return ToLong(Arg(in, a, i)); }

// Lower-cases ASCII and the Latin-1 letters 0xC0 to 0xDE, whose small forms lie 32 higher; 0xD7 is
// the multiplication sign and is left out. Other characters stay as they are. One unit maps to one
// unit, which Find relies on.
char16_t FoldChar(char16_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}
// The reverse of FoldChar. 0xF7 is the division sign, and 0xDF and 0xFF lie outside the range
// because their capitals are not 32 lower.
char16_t UpperChar(char16_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}
std::u16string Fold(std::u16string s) {
  for (auto& c : s) c = FoldChar(c);
  return s;
}
// Finds `what` in `text` from position `from` (0-based), binary or text compare.
size_t Find(const std::u16string& text, const std::u16string& what, size_t from, bool textCompare) {
  if (!textCompare) return text.find(what, from);
  return Fold(text).find(Fold(what), from);
}
// Here `from` is the highest position at which a match may start, as with rfind, not the place
// where it must end.
size_t FindLast(const std::u16string& text, const std::u16string& what, size_t from, bool textCompare) {
  if (!textCompare) return text.rfind(what, from);
  return Fold(text).rfind(Fold(what), from);
}
// Only the value 1 selects text compare; an absent argument or another number means binary.
bool TextCompare(Interpreter& in, Args& a, size_t i) { return Given(a, i) && Lng(in, a, i) == 1; }

// Code page 1252 for 0x80..0x9F, the page Chr and Asc use for the US locale.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Builds a one-dimensional array from 0. The upper bound is the size minus one, so an empty list
// gets -1, which UBound then reports.
Value MakeList(std::vector<Value> items) {
  auto a = std::make_unique<ArrayData>();
  a->upper.push_back(static_cast<int32_t>(items.size()) - 1);
  a->items = std::move(items);
  return Value::Array(std::move(a));
}

// --- strings --------------------------------------------------------------------------------

Value FnLen(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  return Value::Long(static_cast<int32_t>(ToString(v).size()));
}
Value FnLenB(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  // A byte array reports its real length; other values count two bytes for each UTF-16 unit of
  // their text.
  if (v.Type() == VType::kByteArray) return Value::Long(static_cast<int32_t>(v.AsBytes().size()));
  return Value::Long(static_cast<int32_t>(ToString(v).size() * 2));
}
Value FnLeft(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  int32_t n = Lng(in, a, 1);
  // The count is checked before Null, so a negative count fails even when the text is Null.
  if (n < 0) Throw(kErrInvalidCall);
  if (v.IsNull()) return Value::Null();
  std::u16string s = ToString(v);
  return Value::String(s.substr(0, std::min<size_t>(s.size(), static_cast<size_t>(n))));
}
Value FnRight(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  int32_t n = Lng(in, a, 1);
  if (n < 0) Throw(kErrInvalidCall);
  if (v.IsNull()) return Value::Null();
  std::u16string s = ToString(v);
  // The clamp is needed here: with n above the length, s.size() - k would wrap round to a huge
  // offset and substr would throw.
  size_t k = std::min<size_t>(s.size(), static_cast<size_t>(n));
  return Value::String(s.substr(s.size() - k));
}
Value FnMid(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  int32_t start = Lng(in, a, 1);
  if (start < 1) Throw(kErrInvalidCall);
  // -1 stands for "to the end". A script can't pass it, since a given negative length is refused
  // below.
  int32_t length = -1;
  if (Given(a, 2)) {
    length = Lng(in, a, 2);
    if (length < 0) Throw(kErrInvalidCall);
  }
  if (v.IsNull()) return Value::Null();
  std::u16string s = ToString(v);
  // Positions count from 1, so in a text of 3 characters start 4 already gives an empty string.
  // The test also keeps substr from throwing on an offset past the end.
  if (static_cast<size_t>(start) > s.size()) return Value::String(u"");
  return Value::String(s.substr(static_cast<size_t>(start - 1), length < 0 ? std::u16string::npos : static_cast<size_t>(length)));
}
// The optional start comes first, so the argument count decides the layout: with three or more,
// argument 0 is the start and the texts follow. InStr(2, "banana", "a") searches from offset 1,
// hits at offset 1 and returns 2.
Value FnInStr(Interpreter& in, Args& a) {
  size_t i = 0;
  int32_t start = 1;
  if (a.size() >= 3) {
    Value s = Arg(in, a, 0);
    if (s.IsNull()) Throw(kErrInvalidNull);
    start = ToLong(s);
    if (start < 1) Throw(kErrInvalidCall);
    i = 1;
  }
  Value v1 = Arg(in, a, i), v2 = Arg(in, a, i + 1);
  // The compare mode needs all four arguments; with three, the first one has already been taken as
  // the start.
  bool text = a.size() >= 4 && TextCompare(in, a, 3);
  if (v1.IsNull() || v2.IsNull()) return Value::Null();
  std::u16string s1 = ToString(v1), s2 = ToString(v2);
  if (static_cast<size_t>(start) > s1.size()) return Value::Long(s2.empty() && static_cast<size_t>(start) == s1.size() + 1 ? 0 : 0);
  // An empty search text is found at the start position itself.
  if (s2.empty()) return Value::Long(start);
  size_t pos = Find(s1, s2, static_cast<size_t>(start - 1), text);
  return Value::Long(pos == std::u16string::npos ? 0 : static_cast<int32_t>(pos) + 1);
}
// Searches backwards for a match that ends at or before `start`, and returns its position counted
// from the front. Absent or -1 means the whole text.
Value FnInStrRev(Interpreter& in, Args& a) {
  Value v1 = Arg(in, a, 0), v2 = Arg(in, a, 1);
  int32_t start = Given(a, 2) ? Lng(in, a, 2) : -1;
  if (start == 0 || start < -1) Throw(kErrInvalidCall);
  bool text = TextCompare(in, a, 3);
  if (v1.IsNull() || v2.IsNull()) return Value::Null();
  std::u16string s1 = ToString(v1), s2 = ToString(v2);
  if (start == -1) start = static_cast<int32_t>(s1.size());
  if (static_cast<size_t>(start) > s1.size()) return Value::Long(0);
  if (s2.empty()) return Value::Long(start);
  // Without this test the subtraction below would wrap for a search text longer than the part
  // being searched.
  if (s2.size() > static_cast<size_t>(start)) return Value::Long(0);
  // rfind wants the last allowed start, so the length is taken off. InStrRev("abcabc", "bc", 5)
  // searches from offset 3, skips the match at offset 4, finds offset 1 and returns 2.
  size_t pos = FindLast(s1, s2, static_cast<size_t>(start) - s2.size(), text);
  return Value::Long(pos == std::u16string::npos ? 0 : static_cast<int32_t>(pos) + 1);
}
// Copies the text piece by piece, putting the replacement in place of each hit. Because the search
// runs on the source and not on the output, replaced text is not searched again.
Value FnReplace(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  std::u16string s = ToString(v), find = Str(in, a, 1), with = Str(in, a, 2);
  int32_t start = Given(a, 3) ? Lng(in, a, 3) : 1;
  int32_t count = Given(a, 4) ? Lng(in, a, 4) : -1;
  bool text = TextCompare(in, a, 5);
  if (start < 1 || count < -1) Throw(kErrInvalidCall);
  // One past the end is still allowed and leaves an empty rest; beyond that substr would throw.
  if (static_cast<size_t>(start) > s.size() + 1) return Value::String(u"");
  // The result starts at `start`: the text before it is dropped, as the language defines it.
  s = s.substr(static_cast<size_t>(start - 1));
  // An empty search text must leave here: it would match at `pos` each time without moving on, and
  // the loop would not end.
  if (find.empty() || count == 0) return Value::String(s);
  std::u16string out;
  size_t pos = 0;
  int32_t done = 0;
  for (;;) {
    // A count of -1 means no limit. Replace("aaa", "a", "b", 2, 1) first cuts the text to "aa",
    // replaces one hit and returns "ba".
    if (count != -1 && done == count) break;
    size_t hit = Find(s, find, pos, text);
    if (hit == std::u16string::npos) break;
    out.append(s, pos, hit - pos);
    out += with;
    pos = hit + find.size();
    ++done;
  }
  out.append(s, pos, std::u16string::npos);
  return Value::String(out);
}
// Cuts the text at each delimiter into a list from 0. The delimiter defaults to one space. Two
// delimiters in a row give an empty element between them.
Value FnSplit(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) Throw(kErrInvalidNull);
  std::u16string s = ToString(v);
  std::u16string delim = Given(a, 1) ? Str(in, a, 1) : u" ";
  int32_t count = Given(a, 2) ? Lng(in, a, 2) : -1;
  bool text = TextCompare(in, a, 3);
  if (count < -1) Throw(kErrInvalidCall);
  std::vector<Value> items;
  // An empty text gives an array with no elements (upper bound -1), not one holding an empty
  // string.
  if (s.empty() || count == 0) return MakeList(std::move(items));
  // As in FnReplace, an empty delimiter would match without advancing, so the whole text becomes
  // the only element.
  if (delim.empty()) {
    items.push_back(Value::String(s));
    return MakeList(std::move(items));
  }
  size_t pos = 0;
  for (;;) {
    // Stops one short of the limit so that the last element takes the undivided rest:
    // Split("a,b,c", ",", 2) gives "a" and "b,c".
    if (count != -1 && static_cast<int32_t>(items.size()) == count - 1) break;
    size_t hit = Find(s, delim, pos, text);
    if (hit == std::u16string::npos) break;
    items.push_back(Value::String(s.substr(pos, hit - pos)));
    pos = hit + delim.size();
  }
  items.push_back(Value::String(s.substr(pos)));
  return MakeList(std::move(items));
}
Value FnJoin(Interpreter& in, Args& a) {
  Value list = Arg(in, a, 0);
  // Only arrays of exactly one dimension are accepted.
  if (!list.IsArray() || list.AsArray()->upper.size() != 1) Throw(kErrTypeMismatch);
  std::u16string delim = Given(a, 1) ? Str(in, a, 1) : u" ";
  std::u16string out;
  bool first = true;
  for (const auto& item : list.AsArray()->items) {
    if (!first) out += delim;
    first = false;
    Value r = in.Resolve(item);
    // A Null element adds no text but keeps its delimiter, so "a", Null, "b" joined with "," gives
    // "a,,b".
    if (!r.IsNull()) out += ToString(r);
  }
  return Value::String(out);
}
Value FnFilter(Interpreter& in, Args& a) {
  Value list = Arg(in, a, 0);
  if (!list.IsArray() || list.AsArray()->upper.size() != 1) Throw(kErrTypeMismatch);
  std::u16string what = Str(in, a, 1);
  bool include = Given(a, 2) ? ToBoolean(Arg(in, a, 2)) : true;
  bool text = TextCompare(in, a, 3);
  std::vector<Value> out;
  for (const auto& item : list.AsArray()->items) {
    std::u16string s = ToString(in.Resolve(item));
    bool hit = Find(s, what, 0, text) != std::u16string::npos;
    // Keeps the elements that contain the text, or with include False those that don't. The result
    // holds strings, whatever type the elements had.
    if (hit == include) out.push_back(Value::String(s));
  }
  return MakeList(std::move(out));
}
Value CaseMap(Interpreter& in, Args& a, bool upper) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  std::u16string s = ToString(v);
  for (auto& c : s) c = upper ? UpperChar(c) : FoldChar(c);
  return Value::String(s);
}
Value FnUCase(Interpreter& in, Args& a) { return CaseMap(in, a, true); }
Value FnLCase(Interpreter& in, Args& a) { return CaseMap(in, a, false); }
// Moves the two ends inwards over U+0020 only; tabs, line ends and non-breaking spaces stay. The b
// < e limits stop both loops on a text made of spaces alone.
Value TrimText(Interpreter& in, Args& a, bool left, bool right) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  std::u16string s = ToString(v);
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == ' ') ++b;
  if (right)
    while (e > b && s[e - 1] == ' ') --e;
  return Value::String(s.substr(b, e - b));
}
Value FnTrim(Interpreter& in, Args& a) { return TrimText(in, a, true, true); }
Value FnLTrim(Interpreter& in, Args& a) { return TrimText(in, a, true, false); }
Value FnRTrim(Interpreter& in, Args& a) { return TrimText(in, a, false, true); }
Value FnSpace(Interpreter& in, Args& a) {
  int32_t n = Lng(in, a, 0);
  if (n < 0) Throw(kErrInvalidCall);
  return Value::String(std::u16string(static_cast<size_t>(n), u' '));
}
// Repeats one character n times. A string argument gives its first character; other types are
// taken as a character code.
Value FnString(Interpreter& in, Args& a) {
  int32_t n = Lng(in, a, 0);
  if (n < 0) Throw(kErrInvalidCall);
  Value c = Arg(in, a, 1);
  if (c.IsNull()) return Value::Null();
  char16_t ch;
  if (c.IsString()) {
    if (c.AsString().empty()) Throw(kErrInvalidCall);
    ch = c.AsString()[0];
  } else {
    // Codes wrap at 256, so 321 gives 65, "A". The remainder keeps its sign in C++, hence the
    // correction: -191 also becomes 65.
    int32_t code = ToLong(c) % 256;
    if (code < 0) code += 256;
    // Only 0x80 to 0x9F differ between code page 1252 and Unicode's first 256 characters, so the
    // rest can be cast directly.
    ch = code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
  }
  return Value::String(std::u16string(static_cast<size_t>(n), ch));
}
Value FnStrComp(Interpreter& in, Args& a) {
  Value v1 = Arg(in, a, 0), v2 = Arg(in, a, 1);
  if (v1.IsNull() || v2.IsNull()) return Value::Null();
  std::u16string s1 = ToString(v1), s2 = ToString(v2);
  if (TextCompare(in, a, 2)) {
    s1 = Fold(s1);
    s2 = Fold(s2);
  }
  // Orders by UTF-16 unit, not by a language's sorting rules. The size of compare's result has no
  // meaning, so only its sign is returned.
  int r = s1.compare(s2);
  return Value::Integer(static_cast<int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0));
}
Value FnStrReverse(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) Throw(kErrInvalidNull);
  std::u16string s = ToString(v);
  std::reverse(s.begin(), s.end());
  return Value::String(s);
}
// Takes code page 1252 codes from 0 to 255; Chr(128) looks up the table's first entry and gives
// U+20AC.
Value FnChr(Interpreter& in, Args& a) {
  int32_t n = Lng(in, a, 0);
  if (n < 0 || n > 255) Throw(kErrInvalidCall);
  char16_t c = n >= 0x80 && n < 0xA0 ? kCp1252High[n - 0x80] : static_cast<char16_t>(n);
  return Value::String(std::u16string(1, c));
}
Value FnChrW(Interpreter& in, Args& a) {
  int32_t n = Lng(in, a, 0);
  // Negative codes are accepted because AscW returns a signed 16-bit number: U+FFFD reads as -3
  // there, and -3 & 0xFFFF is 0xFFFD again.
  if (n < -32768 || n > 65535) Throw(kErrInvalidCall);
  return Value::String(std::u16string(1, static_cast<char16_t>(n & 0xFFFF)));
}
// The reverse of Chr for the first character. Codes that equal Unicode are returned at once; the
// others are searched for in the table, so U+20AC, at index 0, gives 128.
Value FnAsc(Interpreter& in, Args& a) {
  std::u16string s = Str(in, a, 0);
  if (s.empty()) Throw(kErrInvalidCall);
  char16_t c = s[0];
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return Value::Integer(static_cast<int16_t>(c));
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return Value::Integer(static_cast<int16_t>(0x80 + i));
  return Value::Integer(63);  // '?': no letter of the code page
}
// The first byte: of a byte array (Request.BinaryRead's result), or of a text's UTF-16 form.
Value FnAscB(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.Type() == VType::kByteArray) {
    if (v.AsBytes().empty()) Throw(kErrInvalidCall);
    // The cast through unsigned char keeps bytes from 0x80 up positive where char is signed.
    return Value::Integer(static_cast<int16_t>(static_cast<unsigned char>(v.AsBytes()[0])));
  }
  std::u16string s = Str(in, a, 0);
  if (s.empty()) Throw(kErrInvalidCall);
  return Value::Integer(static_cast<int16_t>(s[0] & 0xFF));
}
Value FnAscW(Interpreter& in, Args& a) {
  std::u16string s = Str(in, a, 0);
  if (s.empty()) Throw(kErrInvalidCall);
  // Units from 0x8000 up wrap to negative numbers, since the result is a signed 16-bit Integer.
  return Value::Integer(static_cast<int16_t>(s[0]));
}

// --- conversion -----------------------------------------------------------------------------

Value NotNull(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) Throw(kErrInvalidNull);
  return v;
}
Value FnCStr(Interpreter& in, Args& a) { return Value::String(ToString(NotNull(in, a))); }
Value FnCInt(Interpreter& in, Args& a) { return Value::Integer(ToInteger(NotNull(in, a))); }
Value FnCLng(Interpreter& in, Args& a) { return Value::Long(ToLong(NotNull(in, a))); }
Value FnCDbl(Interpreter& in, Args& a) { return Value::Double(ToDouble(NotNull(in, a))); }
Value FnCSng(Interpreter& in, Args& a) {
  double d = ToDouble(NotNull(in, a));
  // Checked before the cast, because converting a double outside float's range is undefined in
  // C++.
  if (std::fabs(d) > 3.402823466e38) Throw(kErrOverflow);
  return Value::Single(static_cast<float>(d));
}
Value FnCBool(Interpreter& in, Args& a) { return Value::Boolean(ToBoolean(NotNull(in, a))); }
Value FnCDate(Interpreter& in, Args& a) { return Value::Date(ToDate(NotNull(in, a))); }
Value FnCByte(Interpreter& in, Args& a) { return Value::Byte(ToByte(NotNull(in, a))); }
// Writes the two's complement bits in base 16 or 8. How wide a negative number comes out depends
// on its type, not only on its value.
Value Radix(Interpreter& in, Args& a, int base) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  uint32_t bits;
  if (v.Type() == VType::kInteger || v.Type() == VType::kByte || v.Type() == VType::kEmpty ||
      v.Type() == VType::kBoolean) {
    // These types are written as 16 bits, so an Integer -1 gives FFFF in hex, and so does True.
    bits = static_cast<uint16_t>(ToInteger(v));
  } else {
    int32_t n = ToLong(v);
    // A Long keeps 32 bits, so -1 as a Long gives FFFFFFFF. Other types, such as a Double -1, are
    // cut to 16 bits when the value fits an Integer.
    bits =
        (n >= -32768 && n <= 32767 && v.Type() != VType::kLong) ? static_cast<uint16_t>(n) : static_cast<uint32_t>(n);
    if (n >= 0) bits = static_cast<uint32_t>(n);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, base == 16 ? "%X" : "%o", bits);
  return Value::String(Utf16(buf));
}
Value FnHex(Interpreter& in, Args& a) { return Radix(in, a, 16); }
Value FnOct(Interpreter& in, Args& a) { return Radix(in, a, 8); }
// Serves Int (floor) and Fix (towards zero): -2.5 gives -3 and -2. Numeric types and dates keep
// their type, Empty and Boolean become Integer, and text goes through Double.
Value Truncate(Interpreter& in, Args& a, bool floorIt) {
  Value v = Arg(in, a, 0);
  switch (v.Type()) {
    case VType::kNull: return Value::Null();
    case VType::kEmpty: return Value::Integer(0);
    case VType::kInteger:
    case VType::kLong:
    case VType::kByte: return v;
    case VType::kBoolean: return Value::Integer(v.AsBoolean() ? -1 : 0);
    case VType::kSingle:
      return Value::Single(static_cast<float>(floorIt ? std::floor(v.AsDouble()) : std::trunc(v.AsDouble())));
    case VType::kDate: return Value::Date(floorIt ? std::floor(v.AsDouble()) : std::trunc(v.AsDouble()));
    default: {
      double d = ToDouble(v);
      return Value::Double(floorIt ? std::floor(d) : std::trunc(d));
    }
  }
}
Value FnFix(Interpreter& in, Args& a) { return Truncate(in, a, false); }
Value FnInt(Interpreter& in, Args& a) { return Truncate(in, a, true); }
Value FnRound(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  int32_t digits = Given(a, 1) ? Lng(in, a, 1) : 0;
  if (digits < 0) Throw(kErrInvalidCall);
  // Whole-number types have no decimals to round and are returned with their type unchanged.
  if (v.Type() == VType::kInteger || v.Type() == VType::kLong || v.Type() == VType::kByte) return v;
  if (v.Type() == VType::kBoolean) return Value::Integer(v.AsBoolean() ? -1 : 0);
  if (v.Type() == VType::kEmpty) return Value::Integer(0);
  double d = ToDouble(v);
  double scale = std::pow(10.0, digits);
  double r = RoundEven(d * scale) / scale;
  if (digits > 0) {
    // Read the scaled value back through its shortest decimal text, so 2.675 * 100 = 267.49999...
    // rounds as the decimal the program wrote.
    char buf[64];
    // Fifteen significant digits hide the binary error of the product: 2.675 * 100 prints as
    // 267.5, a true half for RoundEven. This result replaces the direct one above, which stands
    // only for zero digits.
    std::snprintf(buf, sizeof buf, "%.15g", d * scale);
    r = RoundEven(std::strtod(buf, nullptr)) / scale;
  }
  if (v.Type() == VType::kSingle) return Value::Single(static_cast<float>(r));
  return Value::Double(r);
}

// --- inspection -----------------------------------------------------------------------------

Value FnIsArray(Interpreter&, Args& a) { return Value::Boolean(a[0].IsArray()); }
Value FnIsDate(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.Type() == VType::kDate) return Value::Boolean(true);
  // Only dates and readable date texts count; a number gives False here, even though CDate is
  // asked to convert one.
  if (!v.IsString()) return Value::Boolean(false);
  double d;
  return Value::Boolean(ParseDate(v.AsString(), &d));
}
Value FnIsEmpty(Interpreter&, Args& a) { return Value::Boolean(a[0].IsEmpty()); }
Value FnIsNull(Interpreter&, Args& a) { return Value::Boolean(a[0].IsNull()); }
Value FnIsNumeric(Interpreter& in, Args& a) {
  // Only an object is resolved first, so that it is judged by its value.
  Value v = a[0].IsObject() ? Arg(in, a, 0) : a[0];
  return Value::Boolean(IsNumericValue(v));
}
Value FnIsObject(Interpreter&, Args& a) { return Value::Boolean(a[0].IsObject()); }
// Names an object by asking in turn: the engine's own objects give their name directly, others
// through their type information. If that fails, or the object has none, the answer is "Object". A
// null object reference and plain values go to TypeNameOf.
Value FnTypeName(Interpreter&, Args& a) {
  const Value& v = a[0];
  if (v.IsObject() && v.AsObject() != nullptr) {
    if (EngineObject* eo = AsEngineObject(v.AsObject())) return Value::String(eo->TypeName());
    CComPtr<ITypeInfo> info;
    if (SUCCEEDED(v.AsObject()->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info) {
      BSTR name = nullptr;
      // MEMBERID_NIL asks for the name of the type itself rather than of a member. The caller owns
      // the returned BSTR, so it is copied by length and then freed.
      if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) && name != nullptr) {
        std::u16string text(name, SysStringLen(name));
        SysFreeString(name);
        // An interface name reads as its class: IRequest -> Request... leave the name as the type says.
        return Value::String(text);
      }
    }
    return Value::String(u"Object");
  }
  return Value::String(TypeNameOf(v));
}
Value FnVarType(Interpreter&, Args& a) {
  const Value& v = a[0];
  return Value::Integer(static_cast<int16_t>(static_cast<uint16_t>(v.Type())));
}

// --- arrays ---------------------------------------------------------------------------------

Value FnArray(Interpreter&, Args& a) { return MakeList(a); }
// Dimensions count from 1 and default to the first. The lower bound is 0 for each dimension, but
// LBound still checks that the value is an array and the dimension exists.
Value Bound(Interpreter& in, Args& a, bool upper) {
  Value v = a[0];
  if (!v.IsArray()) Throw(kErrTypeMismatch);
  int32_t dim = Given(a, 1) ? Lng(in, a, 1) : 1;
  ArrayData* arr = v.AsArray();
  if (dim < 1 || static_cast<size_t>(dim) > arr->upper.size()) Throw(kErrSubscript);
  return Value::Long(upper ? arr->upper[static_cast<size_t>(dim - 1)] : 0);
}
Value FnLBound(Interpreter& in, Args& a) { return Bound(in, a, false); }
Value FnUBound(Interpreter& in, Args& a) { return Bound(in, a, true); }

// --- dates ----------------------------------------------------------------------------------

double NowSerial() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double day;
  MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, &day);
  return day + MakeTime(local.tm_hour, local.tm_min, local.tm_sec);
}
Value FnNow(Interpreter&, Args&) { return Value::Date(NowSerial()); }
Value FnDate(Interpreter&, Args&) { return Value::Date(std::floor(NowSerial())); }
Value FnTime(Interpreter&, Args&) {
  double n = NowSerial();
  // Day part 0 with only the fraction left, which makes the value a time without a date.
  return Value::Date(n - std::floor(n));
}
Value FnTimer(Interpreter&, Args&) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double ms = static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) / 1000.0;
  // Seconds since local midnight. A Single has 24 significant bits, so from 65536 seconds
  // (18:12:16) on, the result moves in steps of 1/128 second.
  return Value::Single(static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + ms));
}
// Splits the date once and picks a part by number, 0 for the year up to 5 for the second; the six
// functions below differ only in it.
Value DatePartValue(Interpreter& in, Args& a, int which) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  DateParts p = SplitDate(ToDate(v));
  int r = 0;
  switch (which) {
    case 0: r = p.year; break;
    case 1: r = p.month; break;
    case 2: r = p.day; break;
    case 3: r = p.hour; break;
    case 4: r = p.minute; break;
    default: r = p.second; break;
  }
  return Value::Integer(static_cast<int16_t>(r));
}
Value FnYear(Interpreter& in, Args& a) { return DatePartValue(in, a, 0); }
Value FnMonth(Interpreter& in, Args& a) { return DatePartValue(in, a, 1); }
Value FnDay(Interpreter& in, Args& a) { return DatePartValue(in, a, 2); }
Value FnHour(Interpreter& in, Args& a) { return DatePartValue(in, a, 3); }
Value FnMinute(Interpreter& in, Args& a) { return DatePartValue(in, a, 4); }
Value FnSecond(Interpreter& in, Args& a) { return DatePartValue(in, a, 5); }
// Renumbers a weekday, stored with Sunday as 1, so that firstDay becomes 1. With Monday first (2),
// Sunday gives (1 - 2 + 7) % 7 + 1 = 7. The + 7 keeps the remainder from going negative; 0, the
// system setting, counts as Sunday.
int WeekdayFrom(const DateParts& p, int firstDay) {
  if (firstDay == 0) firstDay = 1;
  return (p.weekday - firstDay + 7) % 7 + 1;
}
Value FnWeekday(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  int first = Given(a, 1) ? Lng(in, a, 1) : 1;
  if (first < 0 || first > 7) Throw(kErrInvalidCall);
  return Value::Integer(static_cast<int16_t>(WeekdayFrom(SplitDate(ToDate(v)), first)));
}
// Turns MakeDate's failure result into a script error, so the value returned is a real date.
double DateSerialOf(int y, int m, int d) {
  double out;
  if (!MakeDate(y, m, d, &out)) Throw(kErrInvalidCall);
  return out;
}
Value FnDateSerial(Interpreter& in, Args& a) {
  return Value::Date(DateSerialOf(Lng(in, a, 0), Lng(in, a, 1), Lng(in, a, 2)));
}
Value FnTimeSerial(Interpreter& in, Args& a) {
  double t = MakeTime(Lng(in, a, 0), Lng(in, a, 1), Lng(in, a, 2));
  // floor, not trunc, so the fraction stays between 0 and 1 for negative sums too: -0.25 becomes
  // day -1 plus 0.75. CombineDateTime then builds the serial from the two.
  double day = std::floor(t);
  return Value::Date(CombineDateTime(day, t - day));
}
Value FnDateValue(Interpreter& in, Args& a) {
  double d = ToDate(NotNull(in, a));
  // trunc fits how negative dates are stored: -1.25 is day -1 at 6 AM, and floor would give day
  // -2.
  return Value::Date(std::trunc(d));
}
Value FnTimeValue(Interpreter& in, Args& a) {
  double d = ToDate(NotNull(in, a));
  // The time is the distance from the whole day, whatever the sign: both 1.25 and -1.25 give 0.25,
  // 6 AM.
  return Value::Date(std::fabs(d - std::trunc(d)));
}
Value FnMonthName(Interpreter& in, Args& a) {
  int32_t m = Lng(in, a, 0);
  if (m < 1 || m > 12) Throw(kErrInvalidCall);
  // The optional second argument asks for the abbreviated name.
  return Value::String(MonthName(m, Given(a, 1) && ToBoolean(Arg(in, a, 1))));
}
Value FnWeekdayName(Interpreter& in, Args& a) {
  int32_t w = Lng(in, a, 0);
  int first = Given(a, 2) ? Lng(in, a, 2) : 1;
  if (first == 0) first = 1;
  if (w < 1 || w > 7 || first < 1 || first > 7) Throw(kErrInvalidCall);
  // Turns a position in a week that begins at `first` back into the numbering with Sunday as 1.
  // Position 1 with Monday first gives (0 + 1) % 7 + 1 = 2, Monday.
  return Value::String(WeekdayName((w - 1 + first - 1) % 7 + 1, Given(a, 1) && ToBoolean(Arg(in, a, 1))));
}
Value FnFormatDateTime(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) Throw(kErrTypeMismatch);
  int format = Given(a, 1) ? Lng(in, a, 1) : 0;
  // 0 to 4 are the values of vbGeneralDate to vbShortTime in the constants table below.
  if (format < 0 || format > 4) Throw(kErrInvalidCall);
  return Value::String(FormatDateNamed(ToDate(v), format));
}

enum class Interval { kYear, kQuarter, kMonth, kDayOfYear, kDay, kWeekday, kWeek, kHour, kMinute, kSecond };
// Accepts the interval codes in either case. "m" is the month and "n" the minute; "w" and "ww"
// also differ, as DateAdd and DateDiff show.
Interval IntervalOf(const std::u16string& text) {
  std::u16string f = Fold(text);
  if (f == u"yyyy") return Interval::kYear;
  if (f == u"q") return Interval::kQuarter;
  if (f == u"m") return Interval::kMonth;
  if (f == u"y") return Interval::kDayOfYear;
  if (f == u"d") return Interval::kDay;
  if (f == u"w") return Interval::kWeekday;
  if (f == u"ww") return Interval::kWeek;
  if (f == u"h") return Interval::kHour;
  if (f == u"n") return Interval::kMinute;
  if (f == u"s") return Interval::kSecond;
  Throw(kErrInvalidCall);
}
double AddMonths(double date, long months) {
  DateParts p = SplitDate(date);
  // Counts months from year 0, with January as 0, so that a division by 12 gives the year and the
  // remainder the month.
  long total = p.year * 12L + (p.month - 1) + months;
  int y = static_cast<int>(total / 12), m = static_cast<int>(total % 12) + 1;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The day is limited to the target month's last: January 31 plus one month gives February 28, or
  // 29 in a leap year. Without it the date would point past the month's end.
  int last = kDays[m - 1] + ((m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ? 1 : 0);
  double day;
  if (y < 100 || y > 9999 || !MakeDate(y, m, std::min(p.day, last), &day)) Throw(kErrInvalidCall);
  return CombineDateTime(day, MakeTime(p.hour, p.minute, p.second));
}
// Years, quarters and months go through the calendar in AddMonths; days and weeks are added to the
// serial; hours, minutes and seconds are added on a straight time line and recombined.
Value FnDateAdd(Interpreter& in, Args& a) {
  Interval iv = IntervalOf(Str(in, a, 0));
  // A fractional count is cut towards zero, so 1.9 months add one.
  double n = std::trunc(ToDouble(Arg(in, a, 1)));
  Value dv = Arg(in, a, 2);
  if (dv.IsNull()) return Value::Null();
  double d = ToDate(dv);
  double r;
  switch (iv) {
    case Interval::kYear: r = AddMonths(d, static_cast<long>(n) * 12); break;
    case Interval::kQuarter: r = AddMonths(d, static_cast<long>(n) * 3); break;
    case Interval::kMonth: r = AddMonths(d, static_cast<long>(n)); break;
    case Interval::kDayOfYear:
    case Interval::kDay:
    // "w" adds plain days here, weekends included, the same as "d" and "y".
    case Interval::kWeekday: r = d + n; break;
    case Interval::kWeek: r = d + n * 7; break;
    default: {
      DateParts p = SplitDate(d);
      double seconds = iv == Interval::kHour ? n * 3600 : iv == Interval::kMinute ? n * 60 : n;
      double day = std::floor(d < 0 ? std::trunc(d) : d);
      // Day and time are added separately because a negative serial counts its time away from
      // zero. For -1.25 plus 12 hours: -1 + 0.25 + 0.5 = -0.25, then floor gives day -1 and time
      // 0.75, 6 PM.
      double abs = day + MakeTime(p.hour, p.minute, p.second) + seconds / 86400.0;
      double whole = std::floor(abs);
      r = CombineDateTime(whole, abs - whole);
    }
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(r >= -657434.0 && r < 2958466.0)) Throw(kErrInvalidCall);
  return Value::Date(r);
}
// Days counted on a line without the sign trick of negative dates.
double Linear(double d) {
  if (d >= 0) return d;
  double day = std::trunc(d);
  return day - (d - day);  // -1.25 (one day before, 6 AM) -> -0.75
}
// Counts the boundaries crossed from the first date to the second, negative when the second is
// earlier. Years, quarters and months come from the calendar parts, the rest from the linear
// serials.
Value FnDateDiff(Interpreter& in, Args& a) {
  Interval iv = IntervalOf(Str(in, a, 0));
  Value v1 = Arg(in, a, 1), v2 = Arg(in, a, 2);
  if (v1.IsNull() || v2.IsNull()) return Value::Null();
  double d1 = ToDate(v1), d2 = ToDate(v2);
  int first = Given(a, 3) ? Lng(in, a, 3) : 1;
  if (first == 0) first = 1;
  DateParts p1 = SplitDate(d1), p2 = SplitDate(d2);
  double l1 = Linear(d1), l2 = Linear(d2);
  double r = 0;
  switch (iv) {
    // Only the year numbers count, so December 31 to January 1 is one year; quarters and months
    // work the same way.
    case Interval::kYear: r = p2.year - p1.year; break;
    case Interval::kQuarter: r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3); break;
    case Interval::kMonth: r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month); break;
    case Interval::kDayOfYear:
    case Interval::kDay: r = std::floor(l2) - std::floor(l1); break;
    // "w" counts full spans of seven days, cut towards zero: 13 days give 1. "ww" below counts
    // week starts instead.
    case Interval::kWeekday: r = std::trunc((std::floor(l2) - std::floor(l1)) / 7); break;
    case Interval::kWeek: {
      // Week boundaries (the first day of the week) between the two days.
      auto weekStart = [&](double day, const DateParts& p) { return std::floor(day) - (WeekdayFrom(p, first) - 1); };
      r = (weekStart(l2, p2) - weekStart(l1, p1)) / 7;
      break;
    }
    // A full hour may come out a hair below its whole number after the multiplication; the small
    // addition keeps floor from dropping to the hour before. Minutes do the same, and seconds
    // round instead.
    case Interval::kHour: r = std::floor(l2 * 24 + 1e-9) - std::floor(l1 * 24 + 1e-9); break;
    case Interval::kMinute: r = std::floor(l2 * 1440 + 1e-7) - std::floor(l1 * 1440 + 1e-7); break;
    case Interval::kSecond: r = std::round(l2 * 86400) - std::round(l1 * 86400); break;
  }
  return Value::Long(static_cast<int32_t>(r));
}
Value FnDatePart(Interpreter& in, Args& a) {
  Interval iv = IntervalOf(Str(in, a, 0));
  Value dv = Arg(in, a, 1);
  if (dv.IsNull()) return Value::Null();
  DateParts p = SplitDate(ToDate(dv));
  int first = Given(a, 2) ? Lng(in, a, 2) : 1;
  if (first == 0) first = 1;
  switch (iv) {
    case Interval::kYear: return Value::Integer(static_cast<int16_t>(p.year));
    case Interval::kQuarter: return Value::Integer(static_cast<int16_t>((p.month - 1) / 3 + 1));
    case Interval::kMonth: return Value::Integer(static_cast<int16_t>(p.month));
    case Interval::kDayOfYear: return Value::Integer(static_cast<int16_t>(p.dayOfYear));
    case Interval::kDay: return Value::Integer(static_cast<int16_t>(p.day));
    case Interval::kWeekday: return Value::Integer(static_cast<int16_t>(WeekdayFrom(p, first)));
    case Interval::kWeek: {
      // Week 1 holds January 1st.
      double jan1;
      MakeDate(p.year, 1, 1, &jan1);
      // The days of week 1 that fall before January 1. If that is a Wednesday and weeks begin on
      // Sunday, the offset is 3: January 4 gives (3 + 3) / 7 + 1 = 1 and January 5 gives (4 + 3) /
      // 7 + 1 = 2.
      int offset = WeekdayFrom(SplitDate(jan1), first) - 1;
      return Value::Integer(static_cast<int16_t>((p.dayOfYear - 1 + offset) / 7 + 1));
    }
    case Interval::kHour: return Value::Integer(static_cast<int16_t>(p.hour));
    case Interval::kMinute: return Value::Integer(static_cast<int16_t>(p.minute));
    case Interval::kSecond: return Value::Integer(static_cast<int16_t>(p.second));
  }
  return Value();
}

// --- number formats (US locale) --------------------------------------------------------------

std::u16string FormatFixed(double d, int digits, bool leadingZero, bool parens, bool group, const char* prefix,
                           const char* suffix) {
  const bool negative = d < 0;
  // Halves round away from zero, judged on the number's shortest decimal text (0.125 -> 0.13).
  char shortest[64];
  std::snprintf(shortest, sizeof shortest, "%.15g", std::fabs(d) * std::pow(10.0, digits));
  double rounded = std::round(std::strtod(shortest, nullptr)) / std::pow(10.0, digits);
  // Scaling a very large number can overflow to infinity; the number is then printed without this
  // rounding.
  if (!std::isfinite(rounded)) rounded = std::fabs(d);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", digits, rounded);
  std::string text = buf;
  size_t point = text.find('.');
  std::string whole = point == std::string::npos ? text : text.substr(0, point);
  std::string frac = point == std::string::npos ? "" : text.substr(point);
  if (group && whole.size() > 3) {
    std::string g;
    int count = 0;
    // Builds the whole part from its last digit, with a comma after each third one; i > 0 prevents
    // a leading comma, so 123456 gives 123,456.
    for (size_t i = whole.size(); i-- > 0;) {
      g.insert(g.begin(), whole[i]);
      if (++count % 3 == 0 && i > 0) g.insert(g.begin(), ',');
    }
    whole = g;
  }
  // Turns 0.50 into .50 when no leading zero is wanted. Without decimals the 0 stays, or no digit
  // would be left.
  if (whole == "0" && !leadingZero && !frac.empty()) whole = "";
  // Judged on the rounded text, so -0.001 with two digits prints as 0.00 without a minus or
  // parentheses.
  bool allZero = text.find_first_not_of("0.") == std::string::npos;
  std::string body = std::string(prefix) + whole + frac + suffix;
  // Sign or parentheses go outside the prefix: ($5.00) or -$5.00.
  if (negative && !allZero) body = parens ? "(" + body + ")" : "-" + body;
  return Utf16(body);
}
// Reads an option with three states: -2 (vbUseDefault) or an absent argument takes the default, 0
// is off, and any other number is on.
int TriState(Interpreter& in, Args& a, size_t i, int dflt) {
  if (!Given(a, i)) return dflt;
  int v = Lng(in, a, i);
  if (v == -2) return dflt;
  return v != 0 ? 1 : 0;
}
// Common body of the three Format functions, which differ in prefix, suffix, scale and whether
// negatives get parentheses by default. Leading zero and grouping are on unless the call says
// otherwise.
Value FormatWith(Interpreter& in, Args& a, const char* prefix, const char* suffix, double scale, int parensDefault) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  double d = ToDouble(v) * scale;
  int digits = Given(a, 1) ? Lng(in, a, 1) : -1;
  // -1 asks for the default of two decimals, whether passed or left out.
  if (digits == -1) digits = 2;
  if (digits < 0 || digits > 255) Throw(kErrInvalidCall);
  return Value::String(FormatFixed(d, digits, TriState(in, a, 2, 1) == 1, TriState(in, a, 3, parensDefault) == 1,
                                   TriState(in, a, 4, 1) == 1, prefix, suffix));
}
Value FnFormatNumber(Interpreter& in, Args& a) { return FormatWith(in, a, "", "", 1, 0); }
Value FnFormatCurrency(Interpreter& in, Args& a) { return FormatWith(in, a, "$", "", 1, 1); }
// The scale of 100 is applied before rounding, so 0.256 gives 25.60%.
Value FnFormatPercent(Interpreter& in, Args& a) { return FormatWith(in, a, "", "%", 100, 0); }

// --- maths ----------------------------------------------------------------------------------

Value FnAbs(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  switch (v.Type()) {
    case VType::kNull: return Value::Null();
    case VType::kEmpty: return Value::Integer(0);
    case VType::kInteger:
      // 32768 does not fit an Integer, so this one value widens to Long; the lowest Long widens to
      // Double below for the same reason.
      if (v.AsInteger() == -32768) return Value::Long(32768);
      return Value::Integer(static_cast<int16_t>(std::abs(v.AsInteger())));
    case VType::kLong:
      if (v.AsLong() == INT32_MIN) return Value::Double(2147483648.0);
      return Value::Long(std::abs(v.AsLong()));
    case VType::kByte: return v;
    // True is stored as -1, so its absolute value is 1, returned as an Integer.
    case VType::kBoolean: return Value::Integer(v.AsBoolean() ? 1 : 0);
    case VType::kSingle: return Value::Single(std::fabs(static_cast<float>(v.AsDouble())));
    case VType::kDate: return Value::Date(std::fabs(v.AsDouble()));
    default: return Value::Double(std::fabs(ToDouble(v)));
  }
}
Value FnSgn(Interpreter& in, Args& a) {
  Value v = Arg(in, a, 0);
  // Null is an error here, while Abs and the functions built on Math pass it on.
  if (v.IsNull()) Throw(kErrInvalidNull);
  double d = ToDouble(v);
  return Value::Integer(static_cast<int16_t>(d > 0 ? 1 : d < 0 ? -1 : 0));
}
// Runs one C function with its domain check: `positive` refuses zero and below (Log),
// `nonNegative` only values below zero (Sqr). The lambdas below capture nothing, so they convert
// to the plain function pointer.
Value Math(Interpreter& in, Args& a, double (*f)(double), bool positive, bool nonNegative) {
  Value v = Arg(in, a, 0);
  if (v.IsNull()) return Value::Null();
  double d = ToDouble(v);
  if ((positive && d <= 0) || (nonNegative && d < 0)) Throw(kErrInvalidCall);
  double r = f(d);
  // Exp(710), for example, exceeds the range of a double and becomes an overflow error instead of
  // an infinite value.
  if (std::isinf(r)) Throw(kErrOverflow);
  return Value::Double(r);
}
Value FnSqr(Interpreter& in, Args& a) { return Math(in, a, [](double d) { return std::sqrt(d); }, false, true); }
Value FnLog(Interpreter& in, Args& a) { return Math(in, a, [](double d) { return std::log(d); }, true, false); }
Value FnExp(Interpreter& in, Args& a) { return Math(in, a, [](double d) { return std::exp(d); }, false, false); }
Value FnSin(Interpreter& in, Args& a) { return Math(in, a, [](double d) { return std::sin(d); }, false, false); }
Value FnCos(Interpreter& in, Args& a) { return Math(in, a, [](double d) { return std::cos(d); }, false, false); }
Value FnTan(Interpreter& in, Args& a) { return Math(in, a, [](double d) { return std::tan(d); }, false, false); }
Value FnAtn(Interpreter& in, Args& a) { return Math(in, a, [](double d) { return std::atan(d); }, false, false); }
// An argument, even 0, is handed on together with a flag that says it was given, so the
// interpreter can tell Rnd(0) from Rnd. Randomize does the same with its seed.
Value FnRnd(Interpreter& in, Args& a) {
  if (Given(a, 0)) return Value::Single(static_cast<float>(in.Random(false, ToDouble(Arg(in, a, 0)), true)));
  return Value::Single(static_cast<float>(in.Random(true)));
}
Value FnRandomize(Interpreter& in, Args& a) {
  if (Given(a, 0)) in.Randomize(ToDouble(Arg(in, a, 0)), true);
  else in.Randomize(0, false);
  return Value();
}
Value FnRGB(Interpreter& in, Args& a) {
  auto part = [&](size_t i) {
    // Parts above 255 are lowered to 255, and negative ones are an error.
    int32_t v = Lng(in, a, i);
    if (v < 0) Throw(kErrInvalidCall);
    return std::min(v, 255);
  };
  // Red takes the lowest byte: RGB(255, 128, 0) is 255 + 128 * 256 = 33023. The color constants
  // below use the same order, with vbRed as 0xFF.
  return Value::Long(part(0) + part(1) * 256 + part(2) * 65536);
}

// --- text escapes ---------------------------------------------------------------------------

Value FnEscape(Interpreter& in, Args& a) {
  std::u16string s = Str(in, a, 0), out;
  static const char16_t kKeep[] = u"@*_+-./";
  for (char16_t c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::u16string(kKeep).find(c) != std::u16string::npos) {
      out += c;
      continue;
    }
    char buf[8];
    if (c < 256) std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned>(c));
    else std::snprintf(buf, sizeof buf, "%%u%04X", static_cast<unsigned>(c));
    out += Utf16(buf);
  }
  return Value::String(out);
}
// Undoes FnEscape in one pass. A % that begins no complete escape is copied as it stands, so
// malformed input passes through without an error.
Value FnUnescape(Interpreter& in, Args& a) {
  std::u16string s = Str(in, a, 0), out;
  auto hex = [](char16_t c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // The longest form is tried first and needs five more characters after the %. On a bad
      // digit, control falls through to the two-digit test, which fails on the "u".
      if (i + 5 < s.size() && (s[i + 1] == 'u' || s[i + 1] == 'U')) {
        int v = 0;
        bool ok = true;
        for (size_t k = 2; k < 6; ++k) {
          int h = hex(s[i + k]);
          ok = ok && h >= 0;
          v = v * 16 + h;
        }
        if (ok) {
          out += static_cast<char16_t>(v);
          // Skips the five characters after the %; the loop's own ++i steps over the last of the
          // six positions.
          i += 5;
          continue;
        }
      }
      if (i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
        out += static_cast<char16_t>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return Value::String(out);
}

// --- the engine's own -----------------------------------------------------------------------

Value FnCreateObject(Interpreter& in, Args& a) { return in.CreateObject(Str(in, a, 0)); }
Value FnGetRef(Interpreter& in, Args& a) { return in.GetRef(Str(in, a, 0)); }
Value FnEval(Interpreter& in, Args& a) { return in.EvalText(Str(in, a, 0)); }
// Differs from ExecuteGlobal only in the flag passed to ExecuteText. Neither has a result, so both
// return an empty Value.
Value FnExecute(Interpreter& in, Args& a) {
  in.ExecuteText(Str(in, a, 0), false);
  return Value();
}
Value FnExecuteGlobal(Interpreter& in, Args& a) {
  in.ExecuteText(Str(in, a, 0), true);
  return Value();
}
Value FnScriptEngine(Interpreter&, Args&) { return Value::String(u"VBScript"); }
Value FnMajor(Interpreter&, Args&) { return Value::Long(5); }
Value FnMinor(Interpreter&, Args&) { return Value::Long(8); }
Value FnBuild(Interpreter&, Args&) { return Value::Long(16384); }

}  // namespace

// Maps the lower-case name to the function with its least and most argument counts. The functions
// index their required arguments without a check, so a minimum must not be lower than what the
// function reads unguarded. The table is built on the first call and shared afterwards.
const std::unordered_map<std::u16string, Builtin>& Builtins() {
  static const std::unordered_map<std::u16string, Builtin> table = {
      {u"len", {FnLen, 1, 1}},           {u"lenb", {FnLenB, 1, 1}},
      {u"left", {FnLeft, 2, 2}},         {u"right", {FnRight, 2, 2}},
      {u"mid", {FnMid, 2, 3}},           {u"instr", {FnInStr, 2, 4}},
      {u"instrrev", {FnInStrRev, 2, 4}}, {u"replace", {FnReplace, 3, 6}},
      {u"split", {FnSplit, 1, 4}},       {u"join", {FnJoin, 1, 2}},
      {u"filter", {FnFilter, 2, 4}},     {u"ucase", {FnUCase, 1, 1}},
      {u"lcase", {FnLCase, 1, 1}},       {u"trim", {FnTrim, 1, 1}},
      {u"ltrim", {FnLTrim, 1, 1}},       {u"rtrim", {FnRTrim, 1, 1}},
      {u"space", {FnSpace, 1, 1}},       {u"string", {FnString, 2, 2}},
      {u"strcomp", {FnStrComp, 2, 3}},   {u"strreverse", {FnStrReverse, 1, 1}},
      {u"chr", {FnChr, 1, 1}},           {u"chrw", {FnChrW, 1, 1}},
      {u"asc", {FnAsc, 1, 1}},           {u"ascw", {FnAscW, 1, 1}},
      {u"ascb", {FnAscB, 1, 1}},
      {u"cstr", {FnCStr, 1, 1}},         {u"cint", {FnCInt, 1, 1}},
      {u"clng", {FnCLng, 1, 1}},         {u"cdbl", {FnCDbl, 1, 1}},
      {u"csng", {FnCSng, 1, 1}},         {u"cbool", {FnCBool, 1, 1}},
      {u"cdate", {FnCDate, 1, 1}},       {u"cbyte", {FnCByte, 1, 1}},
      {u"hex", {FnHex, 1, 1}},           {u"oct", {FnOct, 1, 1}},
      {u"fix", {FnFix, 1, 1}},           {u"int", {FnInt, 1, 1}},
      {u"round", {FnRound, 1, 2}},       {u"isarray", {FnIsArray, 1, 1}},
      {u"isdate", {FnIsDate, 1, 1}},     {u"isempty", {FnIsEmpty, 1, 1}},
      {u"isnull", {FnIsNull, 1, 1}},     {u"isnumeric", {FnIsNumeric, 1, 1}},
      {u"isobject", {FnIsObject, 1, 1}}, {u"typename", {FnTypeName, 1, 1}},
      {u"vartype", {FnVarType, 1, 1}},   {u"array", {FnArray, 0, 1 << 20}},
      {u"lbound", {FnLBound, 1, 2}},     {u"ubound", {FnUBound, 1, 2}},
      {u"now", {FnNow, 0, 0}},           {u"date", {FnDate, 0, 0}},
      {u"time", {FnTime, 0, 0}},         {u"timer", {FnTimer, 0, 0}},
      {u"year", {FnYear, 1, 1}},         {u"month", {FnMonth, 1, 1}},
      {u"day", {FnDay, 1, 1}},           {u"hour", {FnHour, 1, 1}},
      {u"minute", {FnMinute, 1, 1}},     {u"second", {FnSecond, 1, 1}},
      {u"weekday", {FnWeekday, 1, 2}},   {u"dateserial", {FnDateSerial, 3, 3}},
      {u"timeserial", {FnTimeSerial, 3, 3}}, {u"datevalue", {FnDateValue, 1, 1}},
      {u"timevalue", {FnTimeValue, 1, 1}},   {u"monthname", {FnMonthName, 1, 2}},
      {u"weekdayname", {FnWeekdayName, 1, 3}}, {u"formatdatetime", {FnFormatDateTime, 1, 2}},
      {u"dateadd", {FnDateAdd, 3, 3}},   {u"datediff", {FnDateDiff, 3, 5}},
      {u"datepart", {FnDatePart, 2, 4}}, {u"formatnumber", {FnFormatNumber, 1, 5}},
      {u"formatcurrency", {FnFormatCurrency, 1, 5}}, {u"formatpercent", {FnFormatPercent, 1, 5}},
      {u"abs", {FnAbs, 1, 1}},           {u"sgn", {FnSgn, 1, 1}},
      {u"sqr", {FnSqr, 1, 1}},           {u"log", {FnLog, 1, 1}},
      {u"exp", {FnExp, 1, 1}},           {u"sin", {FnSin, 1, 1}},
      {u"cos", {FnCos, 1, 1}},           {u"tan", {FnTan, 1, 1}},
      {u"atn", {FnAtn, 1, 1}},           {u"rnd", {FnRnd, 0, 1}},
      {u"randomize", {FnRandomize, 0, 1}}, {u"rgb", {FnRGB, 3, 3}},
      {u"escape", {FnEscape, 1, 1}},     {u"unescape", {FnUnescape, 1, 1}},
      {u"createobject", {FnCreateObject, 1, 2}}, {u"getref", {FnGetRef, 1, 1}},
      {u"eval", {FnEval, 1, 1}},         {u"execute", {FnExecute, 1, 1}},
      {u"executeglobal", {FnExecuteGlobal, 1, 1}}, {u"scriptengine", {FnScriptEngine, 0, 0}},
      {u"scriptenginemajorversion", {FnMajor, 0, 0}}, {u"scriptengineminorversion", {FnMinor, 0, 0}},
      {u"scriptenginebuildversion", {FnBuild, 0, 0}},
  };
  return table;
}

// Built once, on the first call, by the lambda below. Keys are folded, so a lookup must fold the
// script's spelling too.
const std::unordered_map<std::u16string, Value>& BuiltinConstants() {
  static const std::unordered_map<std::u16string, Value> table = [] {
    std::unordered_map<std::u16string, Value> t;
    auto s = [&](const char16_t* name, std::u16string v) { t[FoldName(name)] = Value::String(std::move(v)); };
    // Makes 16-bit Integers, so it suits values up to 32767. Larger ones, such as vbGreen (0xFF00
    // = 65280), need `l`.
    auto i = [&](const char16_t* name, int v) { t[FoldName(name)] = Value::Integer(static_cast<int16_t>(v)); };
    auto l = [&](const char16_t* name, int32_t v) { t[FoldName(name)] = Value::Long(v); };
    s(u"vbCrLf", u"\r\n");
    s(u"vbNewLine", u"\r\n");
    s(u"vbCr", u"\r");
    s(u"vbLf", u"\n");
    s(u"vbTab", u"\t");
    s(u"vbFormFeed", u"\f");
    s(u"vbVerticalTab", u"\v");
    s(u"vbNullString", u"");
    // Built by count, because a literal holding only a NUL would convert to an empty string.
    s(u"vbNullChar", std::u16string(1, u'\0'));
    // The two are Integers, -1 and 0, not Booleans. Their keys bypass FoldName and so must be
    // written in lower case.
    t[u"vbtrue"] = Value::Integer(-1);
    t[u"vbfalse"] = Value::Integer(0);
    i(u"vbUseDefault", -2);
    i(u"vbBinaryCompare", 0);
    i(u"vbTextCompare", 1);
    i(u"vbDatabaseCompare", 2);
    const char16_t* types[] = {u"vbEmpty", u"vbNull", u"vbInteger", u"vbLong", u"vbSingle", u"vbDouble",
                               u"vbCurrency", u"vbDate", u"vbString", u"vbObject", u"vbError", u"vbBoolean",
                               u"vbVariant", u"vbDataObject", u"vbDecimal"};
    // The position in the list is the constant's value, the same numbers VarType returns, so the
    // order must not change. vbByte is 17 and therefore set apart.
    for (int k = 0; k < 15; ++k) i(types[k], k);
    i(u"vbByte", 17);
    i(u"vbArray", 8192);
    const char16_t* days[] = {u"vbSunday", u"vbMonday", u"vbTuesday", u"vbWednesday", u"vbThursday", u"vbFriday",
                              u"vbSaturday"};
    // Sunday is 1, the numbering WeekdayFrom works with; 0 is left for the system setting.
    for (int k = 0; k < 7; ++k) i(days[k], k + 1);
    i(u"vbUseSystemDayOfWeek", 0);
    i(u"vbUseSystem", 0);
    i(u"vbFirstJan1", 1);
    i(u"vbFirstFourDays", 2);
    i(u"vbFirstFullWeek", 3);
    i(u"vbGeneralDate", 0);
    i(u"vbLongDate", 1);
    i(u"vbShortDate", 2);
    i(u"vbLongTime", 3);
    i(u"vbShortTime", 4);
    // The cast keeps the bits, so scripts see a negative Long, -2147221504.
    l(u"vbObjectError", static_cast<int32_t>(0x80040000u));
    const char16_t* buttons[] = {u"vbOKOnly", u"vbOKCancel", u"vbAbortRetryIgnore", u"vbYesNoCancel", u"vbYesNo",
                                 u"vbRetryCancel"};
    for (int k = 0; k < 6; ++k) i(buttons[k], k);
    i(u"vbCritical", 16);
    i(u"vbQuestion", 32);
    i(u"vbExclamation", 48);
    i(u"vbInformation", 64);
    i(u"vbDefaultButton1", 0);
    i(u"vbDefaultButton2", 256);
    i(u"vbDefaultButton3", 512);
    i(u"vbDefaultButton4", 768);
    const char16_t* answers[] = {u"vbOK", u"vbCancel", u"vbAbort", u"vbRetry", u"vbIgnore", u"vbYes", u"vbNo"};
    // Values start at 1 here, so vbOK is 1 and vbNo is 7, while the button sets above start at 0.
    for (int k = 0; k < 7; ++k) i(answers[k], k + 1);
    l(u"vbBlack", 0);
    l(u"vbRed", 0xFF);
    l(u"vbGreen", 0xFF00);
    l(u"vbYellow", 0xFFFF);
    l(u"vbBlue", 0xFF0000);
    l(u"vbMagenta", 0xFF00FF);
    l(u"vbCyan", 0xFFFF00);
    l(u"vbWhite", 0xFFFFFF);
    return t;
  }();
  return table;
}

}  // namespace zemra::script::vbscript
