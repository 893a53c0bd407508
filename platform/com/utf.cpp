// Text conversions of the runtime.
#include "platform/com/utf.h"

namespace zemra::com {

namespace {

// Tests that the top two bits are 10, the range 0x80 to 0xBF: 0xA9 passes, while ASCII and lead
// bytes fail.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Picks the shortest form and puts six bits in each trailing byte: U+00E9 becomes 0xC3 0xA9.
// Surrogates are not checked here; NarrowUtf16 replaces unpaired ones before calling.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::basic_string<OLECHAR> WidenUtf8(const char* text, size_t length) {
  std::basic_string<OLECHAR> out;
  // No sequence yields more units than it has bytes (four bytes give two units), so this capacity
  // is enough.
  out.reserve(length);
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char c = s[i];
    uint32_t cp = c;
    size_t len = 1;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, hence the lower limit 0xC2. The
    // length test must precede the reads of the following bytes.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < length && IsContinuation(s[i + 1])) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < length && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2])) {
      uint32_t v = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      // Refuses overlong forms and encoded surrogates. On refusal cp and len keep their one-byte
      // defaults, so the next round starts at the very next byte.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = 3;
      }
    } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < length && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2]) &&
               IsContinuation(s[i + 3])) {
      uint32_t v = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, giving the pair 0xD83D 0xDE00.
      out.push_back(static_cast<OLECHAR>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<OLECHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<OLECHAR>(cp));
    }
    i += len;
  }
  return out;
}

std::string NarrowUtf16(const OLECHAR* text, size_t length) {
  std::string out;
  if (text == nullptr) return out;
  out.reserve(length);
  for (size_t i = 0; i < length && text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      // Steps over the low surrogate, which is already part of c.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

}  // namespace zemra::com
