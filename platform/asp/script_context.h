// The scripting context of one script page: the five intrinsic objects, as page components receive
// them in OnStartPage and as the page's script sees them by name.
#pragma once

#include "platform/asp/automation_object.h"
#include "platform/asp/page_objects.h"

namespace zemra::asp {

class ScriptContext final : public AutomationObject<IScriptingContext> {
 public:
  // Takes a reference to each object.
  ScriptContext(IRequest* request, IResponse* response, IServer* server, ISessionObject* session,
                IApplicationObject* application);
  ~ScriptContext() override;

  STDMETHODIMP get_Request(IRequest** out) override { return Give(m_request, out); }
  STDMETHODIMP get_Response(IResponse** out) override { return Give(m_response, out); }
  STDMETHODIMP get_Server(IServer** out) override { return Give(m_server, out); }
  STDMETHODIMP get_Session(ISessionObject** out) override { return Give(m_session, out); }
  STDMETHODIMP get_Application(IApplicationObject** out) override { return Give(m_application, out); }

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  template <class I>
  static HRESULT Give(I* object, I** out) {
    if (out == nullptr) return E_POINTER;
    object->AddRef();
    *out = object;
    return S_OK;
  }
  IRequest* m_request;
  IResponse* m_response;
  IServer* m_server;
  ISessionObject* m_session;
  IApplicationObject* m_application;
};

}  // namespace zemra::asp
