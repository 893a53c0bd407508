// The scripting context of a script page.
#include "platform/asp/script_context.h"

namespace zemra::asp {

// Hands out five page objects along two routes: typed getters for components, and Call for a
// script that asks by name. Both add a reference for the receiver, besides the one held here from
// constructor to destructor. None of the objects may be null, since each is used at once.
ScriptContext::ScriptContext(IRequest* request, IResponse* response, IServer* server, ISessionObject* session,
                             IApplicationObject* application)
    : AutomationObject(IID_IScriptingContext, {{"Request", 1, MemberKind::kProperty},
                                               {"Response", 2, MemberKind::kProperty},
                                               {"Server", 3, MemberKind::kProperty},
                                               {"Session", 4, MemberKind::kProperty},
                                               {"Application", 5, MemberKind::kProperty}}),
      m_request(request), m_response(response), m_server(server), m_session(session), m_application(application) {
  m_request->AddRef();
  m_response->AddRef();
  m_server->AddRef();
  m_session->AddRef();
  m_application->AddRef();
}

ScriptContext::~ScriptContext() {
  m_application->Release();
  m_session->Release();
  m_server->Release();
  m_response->Release();
  m_request->Release();
}

HRESULT ScriptContext::Call(DISPID id, bool put, const CallArgs&, VARIANT* result, CallFailure*) {
  if (put) return DISP_E_MEMBERNOTFOUND;
  // Indexed by the ids of the constructor's member list, so both must change together; the null
  // fills place 0, and id 3 picks m_server.
  IDispatch* objects[] = {nullptr, m_request, m_response, m_server, m_session, m_application};
  if (id < 1 || id > 5) return DISP_E_MEMBERNOTFOUND;
  VariantClear(result);
  objects[id]->AddRef();
  result->vt = VT_DISPATCH;
  result->pdispVal = objects[id];
  return S_OK;
}

}  // namespace zemra::asp
