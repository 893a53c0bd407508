// The resources each DLL carries: type library 1, registration script 102, text 100, and the
// version information with its names, numbers and translation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows_test_support.h"

namespace {

// Compares what is stored in each DLL's resources with the component's identity, without
// registering anything or creating an object. Path builds the DLL's full name from the test
// program's folder and the identity's library name. One test opens the file through the loader's
// resource functions, the other through the version API, and neither depends on the other.
class ResourcesTest : public ::testing::TestWithParam<TestedComponent> {
 protected:
  std::wstring Path() const { return ProgramFolder() + WideOf(GetParam().identity->library) + L".dll"; }
};

TEST_P(ResourcesTest, TypeLibraryRegistrationScriptAndText) {
  // As a data file the DLL is mapped without running its entry point or loading its imports.
  HMODULE file = LoadLibraryExW(Path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(file, nullptr);
  EXPECT_NE(FindResourceW(file, MAKEINTRESOURCEW(1), L"TYPELIB"), nullptr);
  HRSRC script = FindResourceW(file, MAKEINTRESOURCEW(102), L"REGISTRY");
  ASSERT_NE(script, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(file, script)));
  // The resource is raw bytes with no promised terminating NUL, so its size sets the length.
  std::string rgs(text, SizeofResource(file, script));
  EXPECT_NE(rgs.find(std::string("ForceRemove ") + GetParam().identity->clsid), std::string::npos);
  // The closing quote belongs to the match, so a longer model name with the same beginning does
  // not pass.
  EXPECT_NE(rgs.find(std::string("ThreadingModel = s '") + GetParam().identity->threadingModel + "'"),
            std::string::npos);
  wchar_t string100[64] = {};
  // LoadStringW returns the number of characters copied, and 0 when the string is missing.
  ASSERT_GT(LoadStringW(file, 100, string100, 64), 0);
  EXPECT_EQ(std::wstring(string100), WideOf(GetParam().identity->textResource100));
  FreeLibrary(file);
}

TEST_P(ResourcesTest, VersionInformation) {
  const std::wstring path = Path();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // VerQueryValueW returns pointers into info, so they are not freed and hold only while the
  // vector lives unchanged.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  // US English and code page 1200, Unicode. The same two numbers in hexadecimal name the string
  // block queried below, 040904B0, so they must change together.
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);
  const std::wstring name = WideOf(GetParam().identity->library);
  std::wstring upper = name;
  for (auto& c : upper) c = static_cast<wchar_t>(towupper(c));
  const std::pair<const wchar_t*, std::wstring> values[] = {
      {L"FileDescription", name + L" Module"}, {L"FileVersion", L"1, 0, 0, 1"},
      {L"InternalName", upper},                {L"OriginalFilename", upper + L".DLL"},
      {L"ProductName", name + L" Module"},     {L"ProductVersion", L"1, 0, 0, 1"},
      {L"CompanyName", L""},                   {L"OLESelfRegister", L""}};
  for (const auto& [key, expected] : values) {
    wchar_t* value = nullptr;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << key;
    EXPECT_EQ(std::wstring(value), expected) << key;
  }
}

// Other test files define this name too; the unnamed namespace keeps the definitions apart.
std::string ComponentName(const testing::TestParamInfo<TestedComponent>& info) {
  return info.param.identity->library;
}

INSTANTIATE_TEST_SUITE_P(Components, ResourcesTest, testing::ValuesIn(kTestedComponents), ComponentName);

}  // namespace
