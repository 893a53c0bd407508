// OnStartPage and OnEndPage as every page component does them.
#include "frame/page_context.h"

#include <utility>

namespace zemra::frame {

using zemra::com::CComPtr;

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
  m_request = std::move(newRequest);
  m_response = std::move(newResponse);
  m_server = std::move(newServer);
  m_session = std::move(newSession);
  m_application = std::move(newApplication);
  m_started = true;
  m_startedAt = std::chrono::steady_clock::now();
  return S_OK;
}

void PageContext::End() {
  m_started = false;
  m_request.Release();
  m_response.Release();
  m_server.Release();
  m_session.Release();
  m_application.Release();
}

std::optional<std::chrono::steady_clock::time_point> PageContext::ScriptDeadline() const {
  if (!m_started || !m_server) return std::nullopt;
  // By name through IDispatch: the same call works on the web server's Server object and on the
  // runtime's own, whatever else their vtables hold.
  OLECHAR name[] = OLESTR("ScriptTimeout");
  LPOLESTR names[] = {name};
  DISPID id = 0;
  if (FAILED(m_server->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return std::nullopt;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  com::CComVariant value;
  if (FAILED(m_server->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                              nullptr)))
    return std::nullopt;
  com::CComVariant seconds;
  if (FAILED(VariantChangeType(&seconds, &value, 0, VT_I4)) || seconds.lVal < 1) return std::nullopt;
  return m_startedAt + std::chrono::seconds(seconds.lVal);
}

}  // namespace zemra::frame
