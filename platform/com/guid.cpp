// GUID text forms and the well-known interface identifiers.
#include "platform/com/guid.h"

#include <cstdio>
#include <cstdlib>

#include "platform/com/hex_digit.h"

namespace {

using zemra::com::HexValue;

// Reads `digits` hex digits at text[pos]; false when one is not a hex digit.
bool ReadHex(const std::string& text, size_t pos, int digits, uint64_t* out) {
  // The caller must ensure that pos + digits stays within the text. Each digit shifts the value by
  // four bits: "1A" gives 1, then 16 + 10 = 26. `*out` is written only on success.
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(text[pos + i]);
    if (h < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(h);
  }
  *out = v;
  return true;
}

}  // namespace

namespace zemra::com {

std::optional<GUID> ParseGuid(const std::string& input) {
  std::string text = input;
  // 38 is the 36-character body plus two braces. Text with a single brace isn't stripped, has 37
  // characters and fails the length check that follows.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  // The length is tested first, which makes these and all later fixed positions valid indexes.
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    return std::nullopt;
  GUID g{};
  uint64_t v = 0;
  if (!ReadHex(text, 0, 8, &v)) return std::nullopt;
  g.Data1 = static_cast<uint32_t>(v);
  if (!ReadHex(text, 9, 4, &v)) return std::nullopt;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 14, 4, &v)) return std::nullopt;
  g.Data3 = static_cast<uint16_t>(v);
  // Start of each two-digit byte. The step from 21 to 24 skips the dash at position 23.
  static const size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePos[i], 2, &v)) return std::nullopt;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

std::string FormatGuid(REFGUID g) {
  // The braced form takes 38 characters and a terminator, so 40 is enough.
  char buf[40];
  // Zero padding keeps every field at full width, so ParseGuid can read the result back by
  // position.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1), g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return buf;
}

GUID GuidFromString(const char* text) {
  auto g = ParseGuid(text);
  if (!g) {
    // The return type can't express failure, so bad text ends the process after naming the
    // literal.
    std::fprintf(stderr, "malformed GUID literal %s\n", text);
    std::abort();
  }
  return *g;
}

}  // namespace zemra::com

#ifndef _WIN32
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// These identifiers are fixed by COM and compared byte by byte, so one changed digit makes an
// interface query miss.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// The three connection-point identifiers differ only in the last digit of Data1: 4, 5 and 6.
const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnectionPoints = {0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IMarshal = {0x00000003, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_InProcFreeMarshaler = {0x0000033A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_PSDispatch = {0x00020420, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
#endif  // _WIN32
