// The data source settings on Windows, read where the driver manager keeps the data sources: the
// user's (HKCU\Software\ODBC\ODBC.INI\<dsn>) and, when the user has no such data source, the
// machine's (HKLM, in this library's view of the registry, as the driver manager of its bitness
// reads it). The installer's SQLGetPrivateProfileString is not used: not every implementation of it
// looks at the machine's data sources.
#include <windows.h>

#include "platform/com/windows/wide_text.h"
#include "platform/odbc/dsn_profile.h"

namespace zemra::odbc {

namespace {

using zemra::com::Utf8Of;
using zemra::com::WideOf;

constexpr REGSAM kView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;

HKEY OpenSection(HKEY root, const std::wstring& section) {
  HKEY key = nullptr;
  const std::wstring path = L"Software\\ODBC\\ODBC.INI\\" + section;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | kView, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

}  // namespace

std::string DataSourceSetting(const std::string& dsn, const std::string& key, const std::string& fallback) {
  const std::wstring section = dsn.empty() ? L"Default" : WideOf(dsn);
  HKEY handle = OpenSection(HKEY_CURRENT_USER, section);
  if (handle == nullptr) handle = OpenSection(HKEY_LOCAL_MACHINE, section);
  if (handle == nullptr) return fallback;
  const std::wstring name = WideOf(key);
  std::string result = fallback;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(handle, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value[0]), &bytes) ==
        ERROR_SUCCESS) {
      value.resize(value.find(L'\0'));
      result = Utf8Of(value);
    }
  }
  RegCloseKey(handle);
  return result;
}

}  // namespace zemra::odbc
