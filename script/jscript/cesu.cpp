// CESU-8 and UTF-16.
#include "script/jscript/cesu.h"

#include "platform/com/utf.h"

namespace zemra::script::jscript {

using zemra::com::NarrowUtf16;
using zemra::com::WidenUtf8;

namespace {

// Encodes by size alone and does not look for pairs: 0x20AC gives E2 82 AC, and the surrogate
// 0xD83D gives ED A0 BD, which strict UTF-8 forbids. CesuFromUtf16 depends on this to keep the
// units apart.
void PutUnit(std::string& out, char16_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// The bounds test comes first, so a sequence cut off at the end of the text fails here and its
// lead byte becomes a unit of its own.
bool Cont(const unsigned char* p, size_t i, size_t n) { return i < n && (p[i] & 0xC0) == 0x80; }

}  // namespace

std::string CesuFromUtf16(const OLECHAR* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) PutUnit(out, static_cast<char16_t>(text[i]));
  return out;
}

std::u16string Utf16FromCesu(const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::u16string out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0 && Cont(p, i + 1, length)) {
      out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F)));
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && Cont(p, i + 1, length) && Cont(p, i + 2, length)) {
      out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)));
      i += 3;
    } else if ((c & 0xF8) == 0xF0 && Cont(p, i + 1, length) && Cont(p, i + 2, length) && Cont(p, i + 3, length)) {
      // F0 9F 98 80 gives cp 0x1F600. Less 0x10000 that is 0xF600, whose high part 0x3D makes
      // 0xD83D and whose low ten bits 0x200 make 0xDE00.
      char32_t cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        // No surrogate pair exists outside that range, so the four bytes give one replacement
        // unit.
        out.push_back(0xFFFD);
      }
      i += 4;
    } else {
      // Only this byte is consumed, so decoding resumes at the very next one.
      out.push_back(c);
      i += 1;
    }
  }
  return out;
}

std::string CesuFromUtf8(const std::string& utf8) {
  std::u16string wide = WidenUtf8(utf8);
  return CesuFromUtf16(wide.data(), wide.size());
}

std::string Utf8FromCesu(const char* text, size_t length) {
  std::u16string wide = Utf16FromCesu(text, length);
  std::string out;
  // NarrowUtf16 stops at a NUL; text from a script may hold one.
  size_t start = 0;
  // start equals the size when the text ends in a NUL; that last round adds an empty piece and
  // breaks.
  while (start <= wide.size()) {
    size_t nul = wide.find(u'\0', start);
    size_t end = nul == std::u16string::npos ? wide.size() : nul;
    out += NarrowUtf16(wide.data() + start, end - start);
    if (nul == std::u16string::npos) break;
    out.push_back('\0');
    start = nul + 1;
  }
  return out;
}

}  // namespace zemra::script::jscript
