// A scripting context for the Windows tests: what the web server hands a page component, as a COM
// class that a script creates ("ZemraTest.ScriptingContext") and fills before it calls OnStartPage.
// It is built from the SDK's own declaration of the web server's interfaces (<asptlb.h>), not from
// the tree's, so a component that asks for anything else than the server's interfaces fails here.
//   SetVariable name, value   a server variable of the request
//   SetBody text              the request body, one byte per character (its low eight bits)
//   LoadBody path             the request body, read from a file
//   FailGetter name, code     makes get_<name> (Request, Response, Server, Session, Application) fail
//   HeldPageObjects           how many page objects a component holds references to now
#include <cstdio>
#include <string>
#include <vector>

#include "sdk_page_objects.h"

namespace {

using zemra::test::sdk_page::g_objects;

// {5E0C2D41-7B0A-4C61-9F23-6A1B0C2D3E4F}
const CLSID kClsid = {0x5E0C2D41, 0x7B0A, 0x4C61, {0x9F, 0x23, 0x6A, 0x1B, 0x0C, 0x2D, 0x3E, 0x4F}};
constexpr const wchar_t* kProgId = L"ZemraTest.ScriptingContext";
HMODULE g_module = nullptr;

// The ids start at 1 because 0 is DISPID_VALUE, the default member in Automation.
enum Member : DISPID { kSetVariable = 1, kSetBody, kLoadBody, kFailGetter, kHeldPageObjects };

class Context final : public zemra::test::sdk_page::ServerContext {
 public:
  // Looks up the member name in names[0], ignoring case. Names after the first would be named
  // arguments, which no member takes, so a count above 1 fails even when the member is known.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const std::pair<const wchar_t*, DISPID> kMembers[] = {
        {L"SetVariable", kSetVariable}, {L"SetBody", kSetBody}, {L"LoadBody", kLoadBody},
        {L"FailGetter", kFailGetter}, {L"HeldPageObjects", kHeldPageObjects}};
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (auto& [name, id] : kMembers)
      if (count > 0 && _wcsicmp(names[0], name) == 0) ids[0] = id;
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }

  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    std::vector<std::wstring> args;
    for (UINT i = params->cArgs; i-- > 0;) {
      VARIANT text;
      VariantInit(&text);
      if (FAILED(VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
      args.emplace_back(text.bstrVal, SysStringLen(text.bstrVal));
      VariantClear(&text);
    }
    auto need = [&](size_t n) { return args.size() == n; };
    switch (id) {
      case kSetVariable:
        if (!need(2)) return DISP_E_BADPARAMCOUNT;
        TheRequest().variables[args[0]] = args[1];
        return S_OK;
      case kSetBody:
        if (!need(1)) return DISP_E_BADPARAMCOUNT;
        TheRequest().body.clear();
        for (wchar_t c : args[0]) TheRequest().body.push_back(static_cast<unsigned char>(c & 0xFF));
        TheRequest().position = 0;
        return S_OK;
      case kLoadBody: {
        if (!need(1)) return DISP_E_BADPARAMCOUNT;
        FILE* file = _wfopen(args[0].c_str(), L"rb");
        if (file == nullptr) return E_INVALIDARG;
        TheRequest().body.clear();
        int c;
        while ((c = std::fgetc(file)) != EOF) TheRequest().body.push_back(static_cast<unsigned char>(c));
        std::fclose(file);
        TheRequest().position = 0;
        return S_OK;
      }
      case kFailGetter:
        if (!need(2)) return DISP_E_BADPARAMCOUNT;
        FailGetter(args[0], static_cast<HRESULT>(std::wcstoul(args[1].c_str(), nullptr, 0)));
        return S_OK;
      case kHeldPageObjects:
        if (result != nullptr) {
          VariantInit(result);
          result->vt = VT_I4;
          result->lVal = static_cast<LONG>(HeldPageObjects());
        }
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }
};

// The single instance is a static in DllGetClassObject and is not deleted through Release, so
// AddRef and Release return fixed numbers and QueryInterface needn't count. It isn't part of
// g_objects.
class Factory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* context = new Context;
    HRESULT hr = context->QueryInterface(riid, ppv);
    // Drops the reference from creation. After a successful QueryInterface the caller's is the
    // only one left; after a failed one this destroys the context.
    context->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// Creates the key or opens an existing one, then writes one string value; an empty name sets the
// key's default value. The size is in bytes and includes the closing NUL: "Both" takes (4 + 1) * 2
// = 10.
LONG SetKey(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle;
  LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return status;
}

std::wstring ClsidText() {
  // The text form of a GUID, with braces and dashes, takes 38 characters and a NUL, so 64 is
  // ample.
  wchar_t text[64];
  StringFromGUID2(kClsid, text, 64);
  return text;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Kept for DllRegisterServer: with a null module GetModuleFileNameW would return the path of the
  // program that loaded the DLL, not the DLL's own.
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  static Factory factory;
  if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

// Writes the chain COM follows from a script's class name: ProgID to CLSID, then CLSID to the
// DLL's path. The first failing step skips the rest and its error is returned; keys already
// written stay.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(g_module, path, MAX_PATH);
  const std::wstring clsidKey = L"CLSID\\" + ClsidText();
  LONG status = SetKey(kProgId, L"", L"Test scripting context");
  if (status == ERROR_SUCCESS) status = SetKey(std::wstring(kProgId) + L"\\CLSID", L"", ClsidText());
  if (status == ERROR_SUCCESS) status = SetKey(clsidKey + L"\\InprocServer32", L"", path);
  // With "Both", COM creates the object directly in the caller's apartment, whichever kind that
  // is, with no proxy in between.
  if (status == ERROR_SUCCESS) status = SetKey(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Both");
  return HRESULT_FROM_WIN32(status);
}

// Deletes both keys with everything below them. The results are ignored, so it also succeeds when
// the class was not registered or only partly.
extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + ClsidText()).c_str());
  return S_OK;
}
