// A scripting context for the Windows tests: what the web server hands a page component, as a COM
// class that a script creates ("ZemraTest.ScriptingContext") and fills before it calls OnStartPage:
//   SetVariable name, value   a server variable of the request
//   SetBody text              the request body, one byte per character (its low eight bits)
//   LoadBody path             the request body, read from a file
//   FailGetter name, code     makes get_<name> (Request, Response, Server, Session, Application) fail
//   HeldPageObjects           how many page objects a component holds references to now
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/asp/dispatch_object.h"
#include "platform/asp/page_objects.h"
#include "platform/com/com_ptr.h"

namespace {

using zemra::com::GuidFromString;

// Serves one COM class from a DLL: the factory creates a Context, which plays the page's scripting
// context. A script reaches it by name through GetIDsOfNames and Invoke, which fill the shared
// Request or choose a getter that fails. The component under test then fetches the page objects
// through the get_ methods, which all go through Give, and reads the body from that same Request.
// Context keeps one reference to each of its five page objects for its whole life, so any count
// above one belongs to somebody else. The live objects are also counted in g_objects, which
// decides whether the DLL may be unloaded.
const CLSID kClsid = GuidFromString("{5E0C2D41-7B0A-4C61-9F23-6A1B0C2D3E4F}");
constexpr const wchar_t* kProgId = L"ZemraTest.ScriptingContext";
HMODULE g_module = nullptr;
std::atomic<long> g_objects{0};

// A page object of the shared frame that also counts the live objects of this module, with an
// IDispatch that has no members of its own.
template <class Iface>
class Counted : public zemra::asp::DispatchObject<Iface> {
 public:
  explicit Counted(const IID& iid) : zemra::asp::DispatchObject<Iface>(iid) { ++g_objects; }
  ~Counted() override { --g_objects; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  // References held beyond the owner's own.
  ULONG Extra() const { return this->RefCount() - 1; }
};

class Variables final : public Counted<IRequestDictionary> {
 public:
  // Copies the map, so a SetVariable call made later doesn't show in a dictionary that was already
  // handed out.
  explicit Variables(const std::map<std::wstring, std::wstring>& values)
      : Counted(IID_IRequestDictionary), m_values(values) {}
  STDMETHODIMP get_Item(VARIANT var, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    // The type must be exactly VT_BSTR: a number, or a string passed by reference, gets an empty
    // VARIANT with S_OK, the same answer as an unknown name.
    if (var.vt != VT_BSTR || var.bstrVal == nullptr) return S_OK;
    std::wstring name(var.bstrVal);
    for (auto& [key, value] : m_values) {
      if (_wcsicmp(key.c_str(), name.c_str()) == 0) {
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocString(value.c_str());
      }
    }
    return S_OK;
  }
  STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Count(int* n) override {
    if (n != nullptr) *n = static_cast<int>(m_values.size());
    return S_OK;
  }
  STDMETHODIMP get_Key(VARIANT, VARIANT*) override { return E_NOTIMPL; }

 private:
  std::map<std::wstring, std::wstring> m_values;
};

class Request final : public Counted<IRequest> {
 public:
  Request() : Counted(IID_IRequest) {}
  std::map<std::wstring, std::wstring> variables;
  std::vector<unsigned char> body;
  // Offset of the next byte that BinaryRead hands out. It must not pass body.size(), or the
  // unsigned subtraction there would wrap, so whatever replaces the body sets it back to 0.
  size_t position = 0;

  STDMETHODIMP get_Item(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_QueryString(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Form(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Body(IRequestDictionary**) override { return E_NOTIMPL; }
  // The reference that the new dictionary starts with goes to the caller. HeldPageObjects doesn't
  // include dictionaries, but g_objects does.
  STDMETHODIMP get_ServerVariables(IRequestDictionary** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new Variables(variables);
    return S_OK;
  }
  STDMETHODIMP get_ClientCertificate(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Cookies(IRequestDictionary**) override { return E_NOTIMPL; }
  // Gives the size of the whole body, however much of it has been read.
  STDMETHODIMP get_TotalBytes(long* total) override {
    if (total == nullptr) return E_POINTER;
    *total = static_cast<long>(body.size());
    return S_OK;
  }
  // Reads on from position and reports through count how many bytes came. With a body of 10 bytes
  // and position 6, a request for 8 is cut to 4, count becomes 4 and position 10; the next read
  // succeeds with an empty array and a count of 0.
  STDMETHODIMP BinaryRead(VARIANT* count, VARIANT* out) override {
    if (count == nullptr || out == nullptr) return E_POINTER;
    VARIANT n;
    VariantInit(&n);
    // Converts into a local copy, so count may hold any type that converts to a long and stays as
    // it was when the conversion fails.
    if (FAILED(VariantChangeType(&n, count, 0, VT_I4))) return E_INVALIDARG;
    size_t want = n.lVal < 0 ? 0 : static_cast<size_t>(n.lVal);
    if (want > body.size() - position) want = body.size() - position;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(want));
    if (array == nullptr) return E_OUTOFMEMORY;
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (want > 0) std::memcpy(data, body.data() + position, want);
    SafeArrayUnaccessData(array);
    position += want;
    VariantInit(out);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    // Frees whatever the caller's VARIANT held, such as a string, before it is reused as a long.
    VariantClear(count);
    count->vt = VT_I4;
    count->lVal = static_cast<LONG>(want);
    return S_OK;
  }
};

struct Response final : Counted<IResponse> {
  Response() : Counted(IID_IResponse) {}
};
struct Server final : Counted<IServer> {
  Server() : Counted(IID_IServer) {}
};
struct Session final : Counted<ISessionObject> {
  Session() : Counted(IID_ISessionObject) {}
};
struct Application final : Counted<IApplicationObject> {
  Application() : Counted(IID_IApplicationObject) {}
};

// The ids start at 1 because 0 is DISPID_VALUE, the default member in Automation.
enum Member : DISPID { kSetVariable = 1, kSetBody, kLoadBody, kFailGetter, kHeldPageObjects };

class Context final : public Counted<IScriptingContext> {
 public:
  Context() : Counted(IID_IScriptingContext) {}
  // Gives up only the context's own references; a page object that a component still holds lives
  // on until that one is released too.
  ~Context() override {
    m_request->Release();
    m_response->Release();
    m_server->Release();
    m_session->Release();
    m_application->Release();
  }

  STDMETHODIMP get_Request(IRequest** out) override { return Give(L"Request", m_request, out); }
  STDMETHODIMP get_Response(IResponse** out) override { return Give(L"Response", m_response, out); }
  STDMETHODIMP get_Server(IServer** out) override { return Give(L"Server", m_server, out); }
  STDMETHODIMP get_Session(ISessionObject** out) override { return Give(L"Session", m_session, out); }
  STDMETHODIMP get_Application(IApplicationObject** out) override { return Give(L"Application", m_application, out); }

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

  // Turns all arguments into text first, so each member works on strings and a script may pass
  // numbers as well. The call flags are ignored: HeldPageObjects answers as a property and as a
  // method.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    std::vector<std::wstring> args;
    // Automation passes arguments last to first, so counting down restores the script's order. For
    // SetVariable "A", "B", rgvarg[0] is "B" and rgvarg[1] is "A", and args becomes {"A", "B"}.
    for (UINT i = params->cArgs; i-- > 0;) {
      VARIANT text;
      VariantInit(&text);
      if (FAILED(VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
      // Taking the length from the BSTR keeps NUL characters inside the text, which a body given
      // to SetBody may contain.
      args.emplace_back(text.bstrVal, SysStringLen(text.bstrVal));
      VariantClear(&text);
    }
    auto need = [&](size_t n) { return args.size() == n; };
    switch (id) {
      case kSetVariable:
        if (!need(2)) return DISP_E_BADPARAMCOUNT;
        m_request->variables[args[0]] = args[1];
        return S_OK;
      case kSetBody:
        if (!need(1)) return DISP_E_BADPARAMCOUNT;
        m_request->body.clear();
        for (wchar_t c : args[0]) m_request->body.push_back(static_cast<unsigned char>(c & 0xFF));
        m_request->position = 0;
        return S_OK;
      case kLoadBody: {
        if (!need(1)) return DISP_E_BADPARAMCOUNT;
        FILE* file = _wfopen(args[0].c_str(), L"rb");
        // Checked before the old body is cleared, so a path that can't be opened leaves the
        // request unchanged.
        if (file == nullptr) return E_INVALIDARG;
        m_request->body.clear();
        // An int, since the byte 0xFF must stay distinct from EOF.
        int c;
        while ((c = std::fgetc(file)) != EOF) m_request->body.push_back(static_cast<unsigned char>(c));
        std::fclose(file);
        m_request->position = 0;
        return S_OK;
      }
      case kFailGetter:
        if (!need(2)) return DISP_E_BADPARAMCOUNT;
        // Holds one name only: a second FailGetter call replaces the first, and the earlier getter
        // works again.
        m_failing = args[0];
        // Base 0 accepts decimal and 0x text. A script's negative number works too: "-2147467259"
        // wraps in the 32-bit unsigned long to 0x80004005.
        m_failure = static_cast<HRESULT>(std::wcstoul(args[1].c_str(), nullptr, 0));
        return S_OK;
      case kHeldPageObjects:
        if (result != nullptr) {
          VariantInit(result);
          result->vt = VT_I4;
          // Adds up references, not distinct objects: a component holding the request twice and
          // the response once gives 3. The result is 0 once every outside reference is released.
          result->lVal = static_cast<LONG>(m_request->Extra() + m_response->Extra() + m_server->Extra() +
                                           m_session->Extra() + m_application->Extra());
        }
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // Common body of the five getters. The out pointer is cleared before the failure check, so a
  // getter told to fail leaves null behind; on success the caller owns the added reference and
  // must release it.
  template <class I, class T>
  HRESULT Give(const wchar_t* name, T* object, I** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (_wcsicmp(m_failing.c_str(), name) == 0) return m_failure;
    object->AddRef();
    *out = object;
    return S_OK;
  }

  Request* m_request = new Request;
  Response* m_response = new Response;
  Server* m_server = new Server;
  Session* m_session = new Session;
  Application* m_application = new Application;
  std::wstring m_failing;
  HRESULT m_failure = S_OK;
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
