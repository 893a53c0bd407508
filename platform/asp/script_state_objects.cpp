// Session and Application.
#include "platform/asp/script_state_objects.h"

namespace zemra::asp {

using zemra::com::CComVariant;

namespace {

// Item is DISPID_VALUE, the default member, so Session("x") reaches it without naming it. The
// shared members run from 0 to 5, Session's own from 20 and Application's from 40; the ranges must
// not overlap, since both classes pass the ids they don't handle on to CallValueMember.
enum : DISPID { kItem = DISPID_VALUE, kContents = 1, kRemove, kRemoveAll, kCount, kKey,
                kSessionId = 20, kTimeout, kAbandon, kLock = 40, kUnlock };

constexpr HRESULT kStateFailure = E_FAIL;

}  // namespace

// `beforeWrite` runs right before a change to the store and may block or refuse it; reads don't
// call it. Argument checks come first, so a malformed call fails without waiting for the lock. An
// empty function means that writes need no permission.
HRESULT CallValueMember(ValueStore& store, IDispatch* self, DISPID id, bool put, const CallArgs& args,
                        VARIANT* result, CallFailure* failure, const std::function<bool()>& beforeWrite) {
  std::string name;
  // Only Item takes a put; for the others the script's name is a value's name (Session["count"] = 1).
  if (put && id != kItem) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kItem:
      if (args.Count() < 1 || !args.Text(0, &name)) return DISP_E_BADPARAMCOUNT;
      if (!put) {
        store.Get(name, result);
        return S_OK;
      }
      // A put carries the name as argument 0 and the new value as argument 1.
      if (args.Count() != 2) return DISP_E_BADPARAMCOUNT;
      if (!ValueStore::Keepable(args[1])) {
        failure->text = "only texts, numbers, booleans and byte arrays can be kept, not objects";
        return DISP_E_TYPEMISMATCH;
      }
      if (beforeWrite && !beforeWrite()) {
        failure->text = "the page was stopped while it waited for the application lock";
        return kStateFailure;
      }
      store.Put(name, args[1]);
      return S_OK;
    case kContents:
      VariantClear(result);
      // Contents is the object itself, so Session.Contents("a") and Session("a") read the same
      // value. The result variant owns a reference, hence the AddRef.
      self->AddRef();
      result->vt = VT_DISPATCH;
      result->pdispVal = self;
      return S_OK;
    case kRemove:
      if (args.Count() != 1 || !args.Text(0, &name)) return DISP_E_BADPARAMCOUNT;
      if (beforeWrite && !beforeWrite()) return kStateFailure;
      store.Remove(name);
      return S_OK;
    case kRemoveAll:
      if (beforeWrite && !beforeWrite()) return kStateFailure;
      store.Clear();
      return S_OK;
    case kCount:
      VariantClear(result);
      result->vt = VT_I4;
      result->lVal = static_cast<LONG>(store.Count());
      return S_OK;
    case kKey: {
      long n = 0;
      if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
      // Positions start at 1: with three values, 1 to 3 are accepted and become 0 to 2 for the
      // store. Testing n < 1 first keeps a negative number from turning into a huge size_t.
      if (!args.Number(0, &n) || n < 1 || static_cast<size_t>(n) > store.Count()) return DISP_E_BADINDEX;
      return TextResult(store.Key(static_cast<size_t>(n - 1)), result);
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

// Only keeps what State() needs later and does not touch the store. `store` is held as a plain
// pointer, so it must outlive this object.
ScriptSession::ScriptSession(SessionStore* store, std::string cookieId, std::string cookieName,
                             std::function<void(const std::string&)> setCookie, std::string clientAddress)
    : SessionSlots(IID_ISessionObject, {{"Item", kItem, MemberKind::kProperty},
                                        {"Contents", kContents, MemberKind::kProperty},
                                        {"Remove", kRemove, MemberKind::kMethod},
                                        {"RemoveAll", kRemoveAll, MemberKind::kMethod},
                                        {"Count", kCount, MemberKind::kProperty},
                                        {"Key", kKey, MemberKind::kProperty},
                                        {"SessionID", kSessionId, MemberKind::kProperty},
                                        {"Timeout", kTimeout, MemberKind::kProperty},
                                        {"Abandon", kAbandon, MemberKind::kMethod}}),
      m_store(store),
      m_cookieId(std::move(cookieId)),
      m_cookieName(std::move(cookieName)),
      m_setCookie(std::move(setCookie)),
      m_clientAddress(std::move(clientAddress)) {}

// Tries the session already held, then the one the cookie names, then a new one. An id that the
// store does not find therefore leads to a new session and a new cookie. The returned pointer
// stays valid as long as this object, whose m_state shares ownership.
SessionState* ScriptSession::State() {
  if (!m_state && !m_cookieId.empty()) m_state = m_store->Find(m_cookieId);
  if (!m_state && !m_refused) {
    m_state = m_store->Create(m_clientAddress);
    // The refusal is remembered, so a page that uses Session in a loop asks the store to create
    // one only once.
    m_refused = !m_state;
    if (m_refused) return nullptr;
    // HttpOnly: page script in the browser never sees the id; SameSite=Lax keeps it off
    // cross-site form posts.
    if (m_setCookie) m_setCookie(m_cookieName + "=" + m_state->id + "; Path=/; HttpOnly; SameSite=Lax");
  }
  return m_state.get();
}

void ScriptSession::EndPage() {
  // A page that never used Session, or was refused one, has nothing to clean up.
  if (!m_state) return;
  bool abandoned;
  {
    // The mutex covers just the reading of the flag and is free again before the store is asked to
    // remove the session.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    abandoned = m_state->abandoned;
  }
  if (abandoned) m_store->Remove(m_state->id);
}

HRESULT ScriptSession::Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) {
  // Any use of a member, even reading SessionID, finds or starts the session.
  SessionState* found = State();
  if (found == nullptr) {
    failure->text = "Session: this client has started too many sessions; try again in a minute";
    return E_FAIL;
  }
  SessionState& state = *found;
  if (put && (id == kSessionId || id == kAbandon)) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kSessionId:
      return TextResult(state.id, result);
    case kTimeout: {
      // The state can be shared with other pages of the same session, so the timeout and the
      // abandoned flag are touched under its mutex.
      std::lock_guard<std::mutex> lock(state.mutex);
      if (!put) {
        VariantClear(result);
        result->vt = VT_R8;
        result->dblVal = state.timeoutMinutes;
        return S_OK;
      }
      CComVariant minutes;
      // Fractions are allowed, so 0.5 is half a minute. Writing the test as !(x > 0) also refuses
      // NaN, which x <= 0 would let through.
      if (args.Count() != 1 || FAILED(VariantChangeType(&minutes, &args[0], 0, VT_R8)) || !(minutes.dblVal > 0)) {
        failure->text = "Session.Timeout takes a number of minutes greater than 0";
        return E_INVALIDARG;
      }
      state.timeoutMinutes = minutes.dblVal;
      return S_OK;
    }
    case kAbandon: {
      std::lock_guard<std::mutex> lock(state.mutex);
      // Abandon only sets a mark: the values stay usable for the rest of the page, and EndPage
      // removes the session.
      state.abandoned = true;
      return S_OK;
    }
  }
  // Session passes no `beforeWrite`, so its writes don't wait for a lock as Application's do.
  return CallValueMember(state.values, this, id, put, args, result, failure, nullptr);
}

ScriptApplication::ScriptApplication(ApplicationState* state, std::function<bool()> stop)
    : ApplicationSlots(IID_IApplicationObject, {{"Item", kItem, MemberKind::kProperty},
                                                {"Contents", kContents, MemberKind::kProperty},
                                                {"Remove", kRemove, MemberKind::kMethod},
                                                {"RemoveAll", kRemoveAll, MemberKind::kMethod},
                                                {"Count", kCount, MemberKind::kProperty},
                                                {"Key", kKey, MemberKind::kProperty},
                                                {"Lock", kLock, MemberKind::kMethod},
                                                {"Unlock", kUnlock, MemberKind::kMethod}}),
      m_state(state),
      m_stop(std::move(stop)) {}

// The address of this object is what identifies the page as the lock's owner; Lock, Unlock and
// WaitForWrite are given the same one.
void ScriptApplication::EndPage() { m_state->UnlockAll(this); }

HRESULT ScriptApplication::Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) {
  if (put && (id == kLock || id == kUnlock)) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kLock:
      // Lock comes back false when `m_stop` ended the wait; the page then does not hold the lock,
      // and the script gets an error.
      if (!m_state->Lock(this, m_stop)) {
        failure->text = "the page was stopped while it waited for the application lock";
        return kStateFailure;
      }
      return S_OK;
    case kUnlock:
      m_state->Unlock(this);
      return S_OK;
  }
  // Reads go straight to the shared values, while a write first waits through WaitForWrite under
  // this page's identity.
  return CallValueMember(m_state->Values(), this, id, put, args, result, failure,
                         [this] { return m_state->WaitForWrite(this, m_stop); });
}

}  // namespace zemra::asp
