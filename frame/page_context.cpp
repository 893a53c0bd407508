// OnStartPage and OnEndPage as every page component does them.
#include "frame/page_context.h"

#include "platform/com/com_ptr.h"

namespace {

template <class T>
void Drop(T** slot) {
  if (*slot != nullptr) {
    (*slot)->Release();
    *slot = nullptr;
  }
}

}  // namespace

PageContext::~PageContext() {
  Drop(&application);
  Drop(&server);
  Drop(&session);
  Drop(&response);
  Drop(&request);
}

HRESULT PageContext::Start(IUnknown* piUnk) {
  if (piUnk == nullptr) return E_POINTER;
  CComPtr<IScriptingContext> context;
  HRESULT hr = piUnk->QueryInterface(IID_IScriptingContext, reinterpret_cast<void**>(&context));
  if (FAILED(hr)) return hr;
  CComPtr<IRequest> newRequest;
  CComPtr<IResponse> newResponse;
  CComPtr<IServer> newServer;
  CComPtr<ISessionObject> newSession;
  CComPtr<IApplicationObject> newApplication;
  if (FAILED(hr = context->get_Request(&newRequest))) return hr;
  if (FAILED(hr = context->get_Response(&newResponse))) return hr;
  if (FAILED(hr = context->get_Server(&newServer))) return hr;
  if (FAILED(hr = context->get_Session(&newSession))) return hr;
  if (FAILED(hr = context->get_Application(&newApplication))) return hr;
  // The web server pairs the hooks once per page; should a second start come, it replaces the first.
  End();
  request = newRequest.Detach();
  response = newResponse.Detach();
  server = newServer.Detach();
  session = newSession.Detach();
  application = newApplication.Detach();
  started = true;
  return S_OK;
}

void PageContext::End() {
  started = false;
  Drop(&request);
  Drop(&response);
  Drop(&server);
  Drop(&session);
  Drop(&application);
}
