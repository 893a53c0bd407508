// The page hooks' state: counted references to a page's five request objects, held from a
// successful OnStartPage until OnEndPage.
#pragma once

#include <chrono>
#include <optional>

#include "platform/asp/page_objects.h"
#include "platform/com/com_ptr.h"

namespace zemra::frame {

using zemra::com::CComPtr;

class PageContext {
 public:
  PageContext() = default;
  PageContext(const PageContext&) = delete;
  PageContext& operator=(const PageContext&) = delete;
  // Drops whatever is still held: application, server, session, response, request.
  ~PageContext() = default;

  // Takes the five page objects from the scripting context `piUnk`. E_POINTER for null; on any
  // failure returns that call's code and holds nothing. A second call without End first drops
  // what the first took before it takes the new objects.
  HRESULT Start(IUnknown* piUnk);
  // Clears the started state and releases request, response, server, session, application.
  void End();

  // True from a successful Start until End.
  bool Started() const { return m_started; }
  // The page's objects, borrowed (null while not started): the context keeps their references.
  IRequest* Request() const { return m_request; }
  IResponse* Response() const { return m_response; }
  ISessionObject* Session() const { return m_session; }
  IServer* Server() const { return m_server; }
  IApplicationObject* Application() const { return m_application; }

  // Returns the moment by which the page's script must end: the moment of Start plus the Server
  // object's ScriptTimeout, read at this call, since a script may move it. Unset while not
  // started, or when the Server object gives no time-out of at least one second. The page began a
  // little before Start, so the page's own end comes at the same time or slightly before.
  std::optional<std::chrono::steady_clock::time_point> ScriptDeadline() const;

 private:
  bool m_started = false;
  std::chrono::steady_clock::time_point m_startedAt{};
  // Declared in this order so that destruction releases application first and request last.
  CComPtr<IRequest> m_request;
  CComPtr<IResponse> m_response;
  CComPtr<ISessionObject> m_session;
  CComPtr<IServer> m_server;
  CComPtr<IApplicationObject> m_application;
};

}  // namespace zemra::frame
