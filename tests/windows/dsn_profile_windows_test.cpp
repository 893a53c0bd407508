// A data source's settings where the driver manager keeps the data source on Windows: the user's
// data sources (HKCU\Software\ODBC\ODBC.INI), then the machine's (HKLM, this library's view).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/odbc/driver_text.h"
#include "platform/odbc/dsn_profile.h"

namespace {

using zemra::odbc::DataSourceSetting;
using zemra::odbc::ToDriverText;

constexpr REGSAM kView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
const wchar_t kSection[] = L"Software\\ODBC\\ODBC.INI\\ZemraProfileTest";

void Put(HKEY root, const wchar_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, kSection, 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"Timeout", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void Drop(HKEY root) { RegDeleteKeyExW(root, kSection, kView, 0); }

TEST(DataSourceSetting, UserThenSystemDataSources) {
  Drop(HKEY_CURRENT_USER);
  Drop(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(DataSourceSetting("ZemraProfileTest", "Timeout", "fallback"), "fallback");
  Put(HKEY_LOCAL_MACHINE, L"2000");
  EXPECT_EQ(DataSourceSetting("ZemraProfileTest", "Timeout", "fallback"), "2000");
  EXPECT_EQ(DataSourceSetting("zemraprofiletest", "timeout", "fallback"), "2000");  // without regard to case
  Put(HKEY_CURRENT_USER, L"3000");
  EXPECT_EQ(DataSourceSetting("ZemraProfileTest", "Timeout", "fallback"), "3000");
  EXPECT_EQ(DataSourceSetting("ZemraProfileTest", "NoSuchKey", "fallback"), "fallback");
  EXPECT_EQ(DataSourceSetting("NoSuchDataSource", "Timeout", "fallback"), "fallback");
  Drop(HKEY_CURRENT_USER);
  Drop(HKEY_LOCAL_MACHINE);
}

// Login texts reach the driver manager's ANSI calls in the ANSI code page (1252 in a western
// Windows and in Wine); text that is not UTF-8 is passed as it stands.
TEST(DriverText, Utf8BecomesTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP();
  EXPECT_EQ(ToDriverText("plain"), "plain");
  EXPECT_EQ(ToDriverText("p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC"), "p\xE4ssw\xF6rd \x80");
  EXPECT_EQ(ToDriverText("caf\xE9"), "caf\xE9");
  EXPECT_EQ(ToDriverText(""), "");
}

}  // namespace
