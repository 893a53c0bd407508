// A ready scripting context held in memory: what a host (the `zemra` program, the page host, tests)
// hands a page component where no web server provides one. Its request takes server variables and a
// body, given whole or read as it arrives; each getter can be told to fail, and every object counts
// its references so that a test can see nothing is left held.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "platform/asp/dispatch_object.h"
#include "platform/asp/page_object_slots.h"
#include "platform/asp/page_objects.h"

namespace zemra::asp {

// An IDispatch without members for one page-object interface.
template <class Iface>
class PageObject : public DispatchObject<Iface> {
 public:
  explicit PageObject(const IID& iid) : DispatchObject<Iface>(iid) {}
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// The request's server variables, by name without regard to case.
class MemoryServerVariables final : public PageObject<IRequestDictionary> {
 public:
  MemoryServerVariables() : PageObject(IID_IRequestDictionary) {}
  void Set(const std::string& name, const std::string& value);
  STDMETHODIMP get_Item(VARIANT var, VARIANT* result) override;
  STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Count(int* count) override;
  STDMETHODIMP get_Key(VARIANT, VARIANT*) override { return E_NOTIMPL; }

 private:
  std::map<std::string, std::string> m_values;  // by upper-case name
};

// Reads up to `want` bytes of the body into `buffer`; returns the count, 0 at the end, -1 on failure.
using BodyReader = std::function<long(BYTE* buffer, long want)>;

class MemoryRequest final : public PageObject<IRequest> {
 public:
  MemoryRequest();
  ~MemoryRequest() override;
  void SetServerVariable(const std::string& name, const std::string& value) { m_variables->Set(name, value); }
  // The body, whole; TotalBytes becomes its size.
  void SetBody(std::string body);
  // A body that is read as it arrives, of `total` bytes.
  void SetBodyReader(long total, BodyReader reader);
  // Makes BinaryRead fail with `hr` from its `nth` call on (1 = the first).
  void FailBinaryReadFrom(int nth, HRESULT hr);
  // The number of BinaryRead calls and the counts asked for, in order.
  const std::vector<long>& ReadsAsked() const { return m_readsAsked; }
  MemoryServerVariables* Variables() { return m_variables; }

  STDMETHODIMP get_Item(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_QueryString(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Form(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Body(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_ServerVariables(IRequestDictionary** out) override;
  STDMETHODIMP get_ClientCertificate(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Cookies(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_TotalBytes(LONG* total) override;
  STDMETHODIMP BinaryRead(VARIANT* count, VARIANT* result) override;

 private:
  MemoryServerVariables* m_variables;
  std::string m_body;
  size_t m_bodyOffset = 0;
  long m_total = 0;
  BodyReader m_reader;
  int m_failFrom = 0;
  HRESULT m_failHr = S_OK;
  std::vector<long> m_readsAsked;
};

class MemoryResponse final : public ResponseSlots<PageObject<IResponse>> {
 public:
  MemoryResponse() : ResponseSlots(IID_IResponse) {}
};
class MemoryServer final : public ServerSlots<PageObject<IServer>> {
 public:
  MemoryServer() : ServerSlots(IID_IServer) {}
};
class MemorySession final : public SessionSlots<PageObject<ISessionObject>> {
 public:
  MemorySession() : SessionSlots(IID_ISessionObject) {}
};
class MemoryApplication final : public ApplicationSlots<PageObject<IApplicationObject>> {
 public:
  MemoryApplication() : ApplicationSlots(IID_IApplicationObject) {}
};

enum class PageGetter { kRequest, kResponse, kServer, kSession, kApplication };

class MemoryScriptingContext final : public PageObject<IScriptingContext> {
 public:
  MemoryScriptingContext();
  ~MemoryScriptingContext() override;
  // Makes one getter fail with `hr` (and hand out nothing).
  void FailGetter(PageGetter getter, HRESULT hr);
  MemoryRequest* Request() { return m_request; }
  MemoryResponse* Response() { return m_response; }
  MemoryServer* Server() { return m_server; }
  MemorySession* Session() { return m_session; }
  MemoryApplication* Application() { return m_application; }

  STDMETHODIMP get_Request(IRequest** out) override;
  STDMETHODIMP get_Response(IResponse** out) override;
  STDMETHODIMP get_Server(IServer** out) override;
  STDMETHODIMP get_Session(ISessionObject** out) override;
  STDMETHODIMP get_Application(IApplicationObject** out) override;

 private:
  template <class T, class I>
  HRESULT Give(PageGetter which, T* object, I** out);

  MemoryRequest* m_request;
  MemoryResponse* m_response;
  MemoryServer* m_server;
  MemorySession* m_session;
  MemoryApplication* m_application;
  std::map<PageGetter, HRESULT> m_failures;
};

}  // namespace zemra::asp
