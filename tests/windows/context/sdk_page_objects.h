// The web server's page objects for the Windows tests, built from the SDK's own declaration of its
// interfaces (<asptlb.h>), not from the tree's, so a component that asks for anything else than the
// server's interfaces fails against them. A scripting context with a request (server variables and a
// body), the four objects a component only holds, getters that can be told to fail, and a count of
// the references a component holds.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

// The server's identifiers as the SDK's header gives them, as constants of each file that includes
// this one: no library defines them, and they must not meet the tree's own definitions.
#pragma push_macro("DEFINE_GUID")
#undef DEFINE_GUID
// Each identifier becomes a constant with internal linkage, so two source files that both include
// this header get a copy each and do not clash at link time. The pop below gives DEFINE_GUID its
// former meaning back.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  static constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};
#include <asptlb.h>
#pragma pop_macro("DEFINE_GUID")

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zemra::test::sdk_page {

// The live objects, for DllCanUnloadNow.
inline std::atomic<long> g_objects{0};

// A page object that counts its references and the live objects, with an IDispatch
// that has no members of its own.
template <class Iface>
class Counted : public Iface {
 public:
  // iid is the one interface QueryInterface answers for besides IUnknown and IDispatch. The live
  // count rises here and falls in the destructor, so it covers the objects made by Give's owner as
  // well as handed-out dictionaries.
  explicit Counted(const IID& iid) : m_iid(iid) { ++g_objects; }
  // Virtual because Release deletes through this base: the derived destructor has to run, above
  // all that of ServerContext, which lets go of its five objects.
  virtual ~Counted() { --g_objects; }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    // All three identifiers yield the same pointer, which keeps COM's identity rule. Any other
    // identifier gets E_NOINTERFACE and a null pointer.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid) {
      *ppv = static_cast<Iface*>(this);
      // This reference belongs to the caller, who has to release it.
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The new count is kept in a local because m_refs is gone once the object has deleted itself.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (n != nullptr) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // A derived class that offers script members must override this together with Invoke, as the ids
  // given here are what Invoke receives.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  // References held beyond the owner's own.
  ULONG Extra() const { return m_refs.load() - 1; }

 private:
  IID m_iid;
  // Starts at one, the creator's own reference, so a new object needs no AddRef and one Release
  // ends it. With two more references held, the count is 3 and Extra gives 2.
  std::atomic<ULONG> m_refs{1};
};

class Variables final : public Counted<IRequestDictionary> {
 public:
  // The values are copied, so a dictionary already handed out does not follow later changes to the
  // request's variables.
  explicit Variables(const std::map<std::wstring, std::wstring>& values)
      : Counted(IID_IRequestDictionary), m_values(values) {}
  STDMETHODIMP get_Item(VARIANT var, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    // A key that is not a plain string gets the same answer as an unknown name: S_OK with an empty
    // VARIANT.
    if (var.vt != VT_BSTR || var.bstrVal == nullptr) return S_OK;
    std::wstring name(var.bstrVal);
    for (auto& [key, value] : m_values) {
      // Names match without regard to case, while the map orders its keys by case; hence the walk
      // over all entries instead of a find.
      if (_wcsicmp(key.c_str(), name.c_str()) == 0) {
        out->vt = VT_BSTR;
        // The caller owns this string and frees it by clearing the VARIANT.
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
  // Offset of the next unread byte in body. It must not exceed body.size(), or the subtraction in
  // BinaryRead wraps round; whoever replaces the body sets it back to 0.
  size_t position = 0;

  STDMETHODIMP get_Item(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_QueryString(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Form(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Body(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_ServerVariables(IRequestDictionary** out) override {
    // The new dictionary's first reference passes straight to the caller, so there is no AddRef.
    // HeldPageObjects does not count it.
    if (out == nullptr) return E_POINTER;
    *out = new Variables(variables);
    return S_OK;
  }
  STDMETHODIMP get_ClientCertificate(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Cookies(IRequestDictionary**) override { return E_NOTIMPL; }
  // Gives the size of the whole body, however much of it has been read.
  STDMETHODIMP get_TotalBytes(LONG* total) override {
    if (total == nullptr) return E_POINTER;
    *total = static_cast<LONG>(body.size());
    return S_OK;
  }
  // Reads on from position and reports in count how many bytes came. With a body of 10 bytes,
  // three calls asking for 6 return 6, 4 and 0 bytes, each with S_OK.
  STDMETHODIMP BinaryRead(VARIANT* count, VARIANT* out) override {
    if (count == nullptr || out == nullptr) return E_POINTER;
    VARIANT n;
    VariantInit(&n);
    // The conversion goes into a local, so count may hold any type that converts to a number and
    // stays as it was if the call fails.
    if (FAILED(VariantChangeType(&n, count, 0, VT_I4))) return E_INVALIDARG;
    // A negative count reads nothing; cast directly to size_t it would become a huge one.
    size_t want = n.lVal < 0 ? 0 : static_cast<size_t>(n.lVal);
    // Comparing with what is left, instead of adding want to position, cannot overflow.
    if (want > body.size() - position) want = body.size() - position;
    // At the end of the body this is still an array, of zero elements, so the caller always finds
    // the same type in out on success.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(want));
    if (array == nullptr) return E_OUTOFMEMORY;
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    // An empty body may have a null data pointer, which memcpy must not be given.
    if (want > 0) std::memcpy(data, body.data() + position, want);
    SafeArrayUnaccessData(array);
    position += want;
    VariantInit(out);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    // count is an in and out parameter: what it held is released before the number read takes its
    // place.
    VariantClear(count);
    count->vt = VT_I4;
    count->lVal = static_cast<LONG>(want);
    return S_OK;
  }
};

// The page components only hold these four: every member answers E_NOTIMPL, so a component that
// started calling one would show here.
struct Response final : Counted<IResponse> {
  // The members below write no out-parameter, so a caller that overlooks the status finds its own
  // variable unchanged.
  Response() : Counted(IID_IResponse) {}
  STDMETHODIMP get_Buffer(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Buffer(VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_ContentType(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ContentType(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_Expires(VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Expires(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_ExpiresAbsolute(VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ExpiresAbsolute(DATE) override { return E_NOTIMPL; }
  STDMETHODIMP get_Cookies(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Status(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Status(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Add(BSTR, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddHeader(BSTR, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AppendToLog(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP BinaryWrite(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP Clear() override { return E_NOTIMPL; }
  STDMETHODIMP End() override { return E_NOTIMPL; }
  STDMETHODIMP Flush() override { return E_NOTIMPL; }
  STDMETHODIMP Redirect(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Write(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP WriteBlock(short) override { return E_NOTIMPL; }
  STDMETHODIMP IsClientConnected(VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP get_CharSet(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_CharSet(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Pics(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_CacheControl(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP put_CacheControl(BSTR) override { return E_NOTIMPL; }
};
// What a test observes of this object is its reference count, which HeldPageObjects reads through
// Extra.
struct Server final : Counted<IServer> {
  Server() : Counted(IID_IServer) {}
  STDMETHODIMP get_ScriptTimeout(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_ScriptTimeout(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP CreateObject(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP HTMLEncode(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP MapPath(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP URLEncode(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP URLPathEncode(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP Execute(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Transfer(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetLastError(IASPError**) override { return E_NOTIMPL; }
};
struct Session final : Counted<ISessionObject> {
  Session() : Counted(IID_ISessionObject) {}
  STDMETHODIMP get_SessionID(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Value(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Value(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP putref_Value(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP get_Timeout(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Timeout(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP Abandon() override { return E_NOTIMPL; }
  STDMETHODIMP get_CodePage(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_CodePage(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_LCID(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_LCID(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP get_StaticObjects(IVariantDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Contents(IVariantDictionary**) override { return E_NOTIMPL; }
};
struct Application final : Counted<IApplicationObject> {
  Application() : Counted(IID_IApplicationObject) {}
  STDMETHODIMP get_Value(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Value(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP putref_Value(BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP Lock() override { return E_NOTIMPL; }
  STDMETHODIMP UnLock() override { return E_NOTIMPL; }
  STDMETHODIMP get_StaticObjects(IVariantDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Contents(IVariantDictionary**) override { return E_NOTIMPL; }
};

// The scripting context: its getters hand out the five objects unless told to fail.
class ServerContext : public Counted<IScriptingContext> {
 public:
  ServerContext() : Counted(IID_IScriptingContext) {}
  // Drops only the context's own references. A page object that a component still holds outlives
  // the context and is deleted by the component's last Release.
  ~ServerContext() override {
    m_request->Release();
    m_response->Release();
    m_server->Release();
    m_session->Release();
    m_application->Release();
  }

  // The literal names in these five getters are what FailGetter's name is matched against, so they
  // have to agree with what tests pass.
  STDMETHODIMP get_Request(IRequest** out) override { return Give(L"Request", m_request, out); }
  STDMETHODIMP get_Response(IResponse** out) override { return Give(L"Response", m_response, out); }
  STDMETHODIMP get_Server(IServer** out) override { return Give(L"Server", m_server, out); }
  STDMETHODIMP get_Session(ISessionObject** out) override { return Give(L"Session", m_session, out); }
  STDMETHODIMP get_Application(IApplicationObject** out) override { return Give(L"Application", m_application, out); }

  // Makes get_<name> fail with `failure` and hand out nothing.
  void FailGetter(const std::wstring& name, HRESULT failure) {
    // One getter fails at a time: a second call replaces the first, and an empty name makes all
    // five work again.
    m_failing = name;
    m_failure = failure;
  }
  // The references to the five objects held beyond the context's own.
  ULONG HeldPageObjects() const {
    // A component holding the request twice and the session once gives 3. The sum is 0 when it has
    // released all it took.
    return m_request->Extra() + m_response->Extra() + m_server->Extra() + m_session->Extra() + m_application->Extra();
  }
  // No reference is added, so the result is usable only while something keeps the request alive,
  // normally the context.
  Request& TheRequest() { return *m_request; }

 private:
  template <class I, class T>
  HRESULT Give(const wchar_t* name, T* object, I** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Tested before AddRef, so a getter told to fail leaves the reference count alone, and out is
    // already null.
    if (_wcsicmp(m_failing.c_str(), name) == 0) return m_failure;
    // The caller's reference; it shows in HeldPageObjects until the caller releases it.
    object->AddRef();
    *out = object;
    return S_OK;
  }

  // Each of the five is created with one reference, the context's own, which Extra subtracts and
  // the destructor releases.
  Request* m_request = new Request;
  Response* m_response = new Response;
  Server* m_server = new Server;
  Session* m_session = new Session;
  Application* m_application = new Application;
  // Empty until FailGetter is called, and an empty name matches none of the getters.
  std::wstring m_failing;
  HRESULT m_failure = S_OK;
};

}  // namespace zemra::test::sdk_page
