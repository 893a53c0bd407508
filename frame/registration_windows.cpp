// Registration entries in the system registry under HKEY_CLASSES_ROOT (advapi32) and the type
// library embedded as resource 1 of the DLL (oleaut32).
#include <string>

#include "frame/module.h"
#include "frame/registration.h"
#include "frame/settings.h"
#include "frame/windows/wide_path.h"
#include "platform/com/windows/wide_text.h"
#include "platform/com/com_ptr.h"

namespace zemra::frame {

using zemra::com::WideOf;

using zemra::com::CComPtr;
using zemra::com::GuidFromString;
using zemra::settings::TextSetting;

// The type library is language-neutral, so that a client of any locale loads it.
constexpr LCID kTypeLibraryLcid = LOCALE_NEUTRAL;
constexpr SYSKIND kSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

namespace {

std::wstring Wide(const std::string& text) { return WideOf(text); }

// Creates `key` under HKEY_CLASSES_ROOT and sets its value `name` ("" for the default) to `value`;
// returns the registry's failure as an HRESULT.
HRESULT SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  // REG_SZ data is counted in bytes with its terminating null: a four-character value takes (4 +
  // 1) * 2 = 10 bytes.
  status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  // Closed before the status is looked at, so a failed write does not leak the handle.
  RegCloseKey(handle);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT CreateKey(const std::wstring& key) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  RegCloseKey(handle);
  return S_OK;
}

// The result is dropped, so a key that does not exist, as on a first registration, is no error.
void DeleteTree(const std::wstring& key) { RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()); }

std::wstring Folder(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

HRESULT RegisterTypeLibrary(const std::wstring& libraryPath) {
  CComPtr<ITypeLib> library;
  // REGKIND_NONE loads the library without registering it; the explicit call below does that and
  // can pass the help folder.
  HRESULT hr = LoadTypeLibEx(libraryPath.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  std::wstring helpDir = Folder(libraryPath);
  return RegisterTypeLib(library, const_cast<LPOLESTR>(libraryPath.c_str()), const_cast<LPOLESTR>(helpDir.c_str()));
}

// True when the registry view of the other architecture (the 32-bit one for a 64-bit library and
// the other way round) holds the class key's InprocServer32. On a 32-bit system there is one view,
// whose class key the caller has already removed.
bool OtherViewHasClass(const std::wstring& clsidKey) {
  const REGSAM otherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  const std::wstring key = L"Software\\Classes\\" + clsidKey + L"\\InprocServer32";
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | otherView, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

}  // namespace

HRESULT RegisterComponent(const ComponentIdentity& id, const std::string& libraryPath) {
  const std::wstring path = libraryPath == ThisLibraryPath() ? ThisLibraryPathW() : Wide(libraryPath);
  const std::wstring progId = Wide(id.progId);
  const std::wstring viProgId = Wide(id.versionIndependentProgId);
  const std::wstring description = Wide(id.classDescription);
  const std::wstring clsid = Wide(id.clsid);
  const std::wstring clsidKey = L"CLSID\\" + clsid;
  HRESULT hr = S_OK;
  auto step = [&hr](HRESULT result) {
    if (SUCCEEDED(hr)) hr = result;
  };
  step(SetValue(progId, L"", description));
  step(SetValue(progId + L"\\CLSID", L"", clsid));
  step(SetValue(viProgId, L"", description));
  step(SetValue(viProgId + L"\\CurVer", L"", progId));
  // Some COM implementations look a version-independent ProgID up without following CurVer.
  step(SetValue(viProgId + L"\\CLSID", L"", clsid));
  if (FAILED(hr)) return hr;

  DeleteTree(clsidKey);  // replaced whole, so no stale subkey survives
  step(SetValue(clsidKey, L"", description));
  step(SetValue(clsidKey + L"\\ProgID", L"", progId));
  step(SetValue(clsidKey + L"\\VersionIndependentProgID", L"", viProgId));
  step(CreateKey(clsidKey + L"\\Programmable"));
  step(SetValue(clsidKey + L"\\InprocServer32", L"", path));
  step(SetValue(clsidKey + L"\\InprocServer32", L"ThreadingModel", Wide(id.threadingModel)));
  step(SetValue(clsidKey + L"\\TypeLib", L"", Wide(id.libid)));
  step(SetValue(clsidKey + L"\\Version", L"", L"1.0"));
  if (FAILED(hr)) return hr;
  return RegisterTypeLibrary(path);
}

void UnregisterComponent(const ComponentIdentity& id) {
  const std::wstring clsidKey = L"CLSID\\" + Wide(id.clsid);
  DeleteTree(clsidKey);
  // ProgIDs, interfaces and the type library's key are shared by the 32-bit and the 64-bit
  // registration; while the other architecture's class is registered, they stay for it, and only
  // this architecture's entry of the type library goes.
  if (OtherViewHasClass(clsidKey)) {
    DeleteTree(L"TypeLib\\" + Wide(id.libid) + L"\\1.0\\0\\" + (kSysKind == SYS_WIN64 ? L"win64" : L"win32"));
    return;
  }
  DeleteTree(Wide(id.progId));
  DeleteTree(Wide(id.versionIndependentProgId));
  UnRegisterTypeLib(GuidFromString(id.libid), 1, 0, kTypeLibraryLcid, kSysKind);
}

std::string RegistrationLogPath() { return TextSetting(kRegistrationLogSetting.name, "c:\\reg.txt"); }

void PrepareRegistrationLogFolder(const std::string&) {}

// By its wide name, so that any name survives.
FILE* OpenRegistrationLog(const std::string& logPath) { return _wfopen(WideOf(logPath).c_str(), L"w+"); }

}  // namespace zemra::frame
