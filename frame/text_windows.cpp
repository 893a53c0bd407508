// Conversions between interface text and the components' narrow text on Windows: UTF-8 as on
// Linux, so that what a component makes in UTF-8 (mail) comes from the wide strings unchanged and
// any file name survives the way to the wide file API. Narrow text that is not valid UTF-8 (from a
// client or the system in the ANSI code page) is read through the ANSI code page.
#include <new>

#include "frame/text.h"
#include "platform/com/windows/wide_text.h"

namespace zemra::frame {

using zemra::com::Utf8Of;
using zemra::com::WideOf;

namespace {

// UTF-8 of the first `length` characters of `text`; unpaired surrogates become U+FFFD here, not the
// converter's choice, as on Linux.
std::string Utf8OfChecked(const wchar_t* text, size_t length) {
  std::wstring checked(text, length);
  for (size_t i = 0; i < checked.size(); ++i) {
    const wchar_t c = checked[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < checked.size() && checked[i + 1] >= 0xDC00 && checked[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      checked[i] = 0xFFFD;
    }
  }
  return Utf8Of(checked);
}

}  // namespace

std::string ToNarrow(BSTR text) {
  if (text == nullptr) return std::string();
  size_t length = 0;
  const size_t limit = SysStringLen(text);
  while (length < limit && text[length] != 0) ++length;
  return Utf8OfChecked(text, length);
}

std::string ToNarrowWhole(BSTR text) {
  if (text == nullptr) return std::string();
  // The whole length: a NUL inside is carried through as a NUL.
  return Utf8OfChecked(text, SysStringLen(text));
}

BSTR ToWideResult(const char* text) {
  if (text == nullptr) text = "";
  const std::wstring wide = WideOf(text, std::char_traits<char>::length(text));
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

BSTR ToWideResult(const std::string& text) { return ToWideResult(text.c_str()); }

}  // namespace zemra::frame
