// The process environment (the live one, not the C runtime's copy), then the registry, both read
// as wide text and handed on as UTF-8, the components' narrow text.
#include <windows.h>

#include <string>

#include "platform/com/windows/wide_text.h"
#include "platform/settings/setting_source.h"

namespace zemra::settings {

namespace {

using zemra::com::Utf8Of;
using zemra::com::WideOf;

// The library's own view of the registry: a 32-bit library reads the 32-bit one.
constexpr REGSAM kView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;

std::optional<std::string> FromEnvironment(const std::wstring& name) {
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();  // set to nothing
  }
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(name.c_str(), &value[0], size);
  value.resize(size);
  return Utf8Of(value);
}

std::optional<std::string> FromRegistry(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZEMRA", 0, KEY_QUERY_VALUE | kView, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::string> result;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    if (type == REG_DWORD && size == sizeof(DWORD)) {
      DWORD number = 0;
      if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size) ==
          ERROR_SUCCESS)
        result = std::to_string(number);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
      DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
      if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value[0]), &bytes) ==
          ERROR_SUCCESS) {
        value.resize(value.find(L'\0'));  // the stored terminator, when there is one
        result = Utf8Of(value);
      }
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace

std::optional<std::string> ReadSettingSource(const char* name) {
  const std::wstring wide = WideOf(name);
  if (std::optional<std::string> value = FromEnvironment(wide)) return value;
  return FromRegistry(wide);
}

}  // namespace zemra::settings
