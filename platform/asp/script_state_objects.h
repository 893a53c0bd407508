// The page's Session and Application over the state that outlives the page. The session is looked
// up (or made, with its cookie) only when the page first uses it, so pages that never touch Session
// hand out no cookie and keep nothing in memory.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/asp/automation_object.h"
#include "platform/asp/page_object_slots.h"
#include "platform/asp/page_objects.h"
#include "platform/asp/page_state.h"

namespace zemra::asp {

class ScriptSession final : public SessionSlots<AutomationObject<ISessionObject>> {
 public:
  // `cookieId` is the id the request's cookie named ("" when none); `setCookie` receives the
  // Set-Cookie value when a new session is made for the client at `clientAddress`.
  ScriptSession(SessionStore* store, std::string cookieId, std::string cookieName,
                std::function<void(const std::string&)> setCookie, std::string clientAddress = "");
  // At the page's end: an abandoned session goes.
  void EndPage();
  // True when the page needed a new session and the client had made too many already (every use
  // of Session then fails).
  bool Refused() const { return m_refused; }

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  // The page's session, found or made at its first use; null when it could not be made.
  SessionState* State();
  SessionStore* m_store;
  std::string m_cookieId, m_cookieName;
  std::function<void(const std::string&)> m_setCookie;
  std::string m_clientAddress;
  bool m_refused = false;
  std::shared_ptr<SessionState> m_state;
};

class ScriptApplication final : public ApplicationSlots<AutomationObject<IApplicationObject>> {
 public:
  // `stop` tells a waiting Lock or write to give up (the page was stopped).
  ScriptApplication(ApplicationState* state, std::function<bool()> stop);
  // At the page's end: a lock the page forgot is given up.
  void EndPage();

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  ApplicationState* m_state;
  std::function<bool()> m_stop;
};

// The value members both share: Item(name) get and put, Contents, Remove, RemoveAll, Count, Key(n).
HRESULT CallValueMember(ValueStore& store, IDispatch* self, DISPID id, bool put, const CallArgs& args,
                        VARIANT* result, CallFailure* failure, const std::function<bool()>& beforeWrite);

}  // namespace zemra::asp
