// Conversions between interface text and the narrow text of the process's ANSI code page, with the
// platform's own converters: the code page that ODBC's ANSI calls and the C runtime's file names use.
#include <new>

#include "frame/text.h"

namespace zemra::frame {

std::string ToNarrow(BSTR text) {
  if (text == nullptr) return std::string();
  int length = 0;
  const int limit = static_cast<int>(SysStringLen(text));
  while (length < limit && text[length] != 0) ++length;
  if (length == 0) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

std::string ToNarrowWhole(BSTR text) {
  if (text == nullptr) return std::string();
  // With the length given, the converter carries a NUL inside through as a NUL.
  const int length = static_cast<int>(SysStringLen(text));
  if (length == 0) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

BSTR ToWideResult(const char* text) {
  if (text == nullptr) text = "";
  const int length = static_cast<int>(std::char_traits<char>::length(text));
  if (length == 0) return SysAllocString(L"");
  int size = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (size <= 0) return nullptr;
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(size));
  if (out == nullptr) return nullptr;
  MultiByteToWideChar(CP_ACP, 0, text, length, out, size);
  return out;
}

BSTR ToWideResult(const std::string& text) { return ToWideResult(text.c_str()); }

}  // namespace zemra::frame
