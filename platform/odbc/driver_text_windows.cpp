// On Windows the ANSI calls read the ANSI code page.
#include <windows.h>

#include "platform/com/windows/wide_text.h"
#include "platform/odbc/driver_text.h"

namespace zemra::odbc {

std::string ToDriverText(const std::string& text) {
  // Empty text must leave here, because WideCharToMultiByte fails on a length of zero.
  if (text.empty() || !zemra::com::IsUtf8(text.data(), text.size())) return text;
  const std::wstring wide = zemra::com::WideOf(text);
  // With no buffer this call only measures; the explicit length keeps a terminator out of size, so
  // "é", two bytes in UTF-8, counts as one under code page 1252.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
  if (size <= 0) return text;
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size, nullptr, nullptr);
  return out;
}

}  // namespace zemra::odbc
