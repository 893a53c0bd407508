// Narrow text to and from the platform's wide text on Windows, for the seams that hand narrow text
// to the system (file names above all). Narrow text inside the components is UTF-8, as on Linux;
// narrow text that is not valid UTF-8 came from the system or a client in the ANSI code page and is
// read through it. Header-only, so that any layer's Windows seam uses it without a library.
#pragma once

#include <windows.h>

#include <string>

namespace zemra::com {

// True when `text` is valid UTF-8 as a whole (the empty text is).
inline bool IsUtf8(const char* text, size_t length) {
  if (length == 0) return true;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), nullptr, 0) > 0;
}

// The wide form of narrow text: UTF-8 when it is valid UTF-8, else the ANSI code page's reading.
inline std::wstring WideOf(const char* text, size_t length) {
  if (length == 0) return std::wstring();
  const UINT page = IsUtf8(text, length) ? CP_UTF8 : CP_ACP;
  const int size = MultiByteToWideChar(page, 0, text, static_cast<int>(length), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(page, 0, text, static_cast<int>(length), &out[0], size);
  return out;
}
inline std::wstring WideOf(const std::string& text) { return WideOf(text.data(), text.size()); }

// The UTF-8 form of wide text; an unpaired surrogate becomes U+FFFD.
inline std::string Utf8Of(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], size, nullptr, nullptr);
  return out;
}
inline std::string Utf8Of(const std::wstring& text) { return Utf8Of(text.data(), text.size()); }

// Narrow text as UTF-8: unchanged when it is valid UTF-8, else read through the ANSI code page.
inline std::string AsUtf8(const std::string& text) {
  return IsUtf8(text.data(), text.size()) ? text : Utf8Of(WideOf(text));
}

}  // namespace zemra::com
