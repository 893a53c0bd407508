// What outlives one page: the sessions (in memory, each under a random id that a cookie carries,
// ended after its idle time-out or by Abandon) and the application's values with their page lock.
// Values are texts, numbers, booleans, empty, null and byte arrays; objects are not kept, since an
// object belongs to the page thread that made it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/variant.h"

namespace zemra::asp {

using zemra::com::CComVariant;

class ValueStore {
 public:
  // False when the value is of a kind that is not kept.
  static bool Keepable(const VARIANT& v);
  void Get(const std::string& name, VARIANT* out) const;
  void Put(const std::string& name, const VARIANT& value);
  void Remove(const std::string& name);
  void Clear();
  size_t Count() const;
  // The name at position n (from 0), "" past the end.
  std::string Key(size_t n) const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::pair<std::string, CComVariant>> m_values;  // by lower-case name
};

struct SessionState {
  std::string id;
  ValueStore values;
  std::mutex mutex;  // guards the fields below (the store writes lastUsed and returned under its own lock too)
  double timeoutMinutes = 20;
  std::chrono::steady_clock::time_point lastUsed;
  bool abandoned = false;
  bool returned = false;  // a request after the one that made it named it: someone is using it
};

class SessionStore {
 public:
  // At most `maxSessions` live at once; `timeoutMinutes` for new ones; at most `perClientPerMinute`
  // new sessions a minute for one client address (0: no limit), taken from a full minute's allowance
  // at once if need be. When the table is full, a session that no request came back to goes first,
  // the one idle longest; only when there is none, the session idle longest of all.
  SessionStore(size_t maxSessions, double timeoutMinutes, size_t perClientPerMinute = 0);
  // The live session of that id, its idle time restarted; null when none (or it expired).
  std::shared_ptr<SessionState> Find(const std::string& id);
  // A new session under a fresh random id for the client at `clientAddress`; null when that client
  // has made its allowance of new sessions already.
  std::shared_ptr<SessionState> Create(const std::string& clientAddress = "");
  // Ends the session now (Abandon takes effect when its page ends).
  void Remove(const std::string& id);
  size_t Count();

 private:
  using Clock = std::chrono::steady_clock;
  // New sessions a client may still make now, refilled at the allowed rate.
  struct Allowance {
    double left;
    Clock::time_point at;
  };
  void SweepLocked(Clock::time_point now);
  // Takes one new session from the client's allowance; false when none is left.
  bool TakeAllowanceLocked(const std::string& clientAddress, Clock::time_point now);
  void EvictOneLocked();
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<SessionState>> m_sessions;
  std::map<std::string, Allowance> m_allowances;  // by client (an IPv6 client by its /64 network)
  size_t m_maxSessions;
  double m_timeoutMinutes;
  size_t m_perClientPerMinute;
  std::chrono::steady_clock::time_point m_lastSweep{};
};

// The application's values and Lock/Unlock: one page at a time holds the lock (again and again
// counts), and while it does other pages' writes wait.
class ApplicationState {
 public:
  ValueStore& Values() { return m_values; }
  // Waits until `page` can take the lock; false when `stop` said to give up first.
  bool Lock(const void* page, const std::function<bool()>& stop);
  void Unlock(const void* page);
  // Gives up every hold of `page` (its end).
  void UnlockAll(const void* page);
  // Waits while another page holds the lock; false when `stop` said to give up first.
  bool WaitForWrite(const void* page, const std::function<bool()>& stop);

 private:
  ValueStore m_values;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const void* m_owner = nullptr;
  int m_depth = 0;
};

}  // namespace zemra::asp
