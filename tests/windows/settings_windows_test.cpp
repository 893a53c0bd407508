// Settings on Windows: the environment first, then HKLM\SOFTWARE\ZEMRA in this library's view of
// the registry (texts, numbers, an empty value), and the spool folder's default when the preferred
// one cannot be written.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/settings/setting_reader.h"
#include "upload/spool_folder_windows.h"

namespace {

using zemra::settings::IntegerSetting;
using zemra::settings::RawSetting;
using zemra::settings::Setting;
using zemra::settings::TextSetting;

constexpr REGSAM kView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;

class RegistrySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZEMRA", 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr,
                              &m_key, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    for (const wchar_t* name : {L"ZEMRA_T_TEXT", L"ZEMRA_T_NUMBER", L"ZEMRA_T_EMPTY"}) {
      RegDeleteValueW(m_key, name);
      SetEnvironmentVariableW(name, nullptr);
    }
    RegCloseKey(m_key);
  }
  void Put(const wchar_t* name, const std::wstring& text) {
    RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  HKEY m_key = nullptr;
};

TEST_F(RegistrySettings, TheRegistryStandsInForTheEnvironment) {
  EXPECT_FALSE(Setting("ZEMRA_T_TEXT").has_value());
  Put(L"ZEMRA_T_TEXT", L"from the registry \u00e9\u65e5");
  EXPECT_EQ(TextSetting("ZEMRA_T_TEXT", "fallback"), "from the registry \xC3\xA9\xE6\x97\xA5");
  // The environment wins, and is read as it stands now.
  SetEnvironmentVariableW(L"ZEMRA_T_TEXT", L"from the environment");
  EXPECT_EQ(TextSetting("ZEMRA_T_TEXT", "fallback"), "from the environment");
  SetEnvironmentVariableW(L"ZEMRA_T_TEXT", nullptr);
  EXPECT_EQ(TextSetting("ZEMRA_T_TEXT", "fallback"), "from the registry \xC3\xA9\xE6\x97\xA5");
}

TEST_F(RegistrySettings, NumbersAndEmptyValues) {
  const DWORD seven = 7;
  RegSetValueExW(m_key, L"ZEMRA_T_NUMBER", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven);
  EXPECT_EQ(IntegerSetting("ZEMRA_T_NUMBER", 0, 100, 50), 7);
  Put(L"ZEMRA_T_NUMBER", L"12");
  EXPECT_EQ(IntegerSetting("ZEMRA_T_NUMBER", 0, 100, 50), 12);
  Put(L"ZEMRA_T_NUMBER", L"12x");
  EXPECT_EQ(IntegerSetting("ZEMRA_T_NUMBER", 0, 100, 50), 50);
  // Empty counts as unset, as in the environment; the raw reading tells it from absent.
  Put(L"ZEMRA_T_EMPTY", L"");
  EXPECT_FALSE(Setting("ZEMRA_T_EMPTY").has_value());
  ASSERT_TRUE(RawSetting("ZEMRA_T_EMPTY").has_value());
  EXPECT_EQ(*RawSetting("ZEMRA_T_EMPTY"), "");
}

TEST(SpoolFolder, AFolderThatCannotBeWrittenGivesTheTempFolder) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_GT(n, 0u);
  std::string tempUtf8;
  for (DWORD i = 0; i < n; ++i) tempUtf8 += static_cast<char>(temp[i]);  // ASCII in a fresh prefix
  EXPECT_EQ(zemra::upload::SpoolFolderIn("Q:\\no such folder"), tempUtf8);
  EXPECT_EQ(zemra::upload::SpoolFolderIn(tempUtf8), tempUtf8);
  // A folder that can be written stays, and the probe leaves nothing in it.
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((std::wstring(temp, n) + L"zemra-probe-*").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
