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
  std::mutex mutex;  // guards the fields below
  double timeoutMinutes = 20;
  std::chrono::steady_clock::time_point lastUsed;
  bool abandoned = false;
};

class SessionStore {
 public:
  // At most `maxSessions` live at once (the least recently used goes first); `timeoutMinutes` for new ones.
  SessionStore(size_t maxSessions, double timeoutMinutes);
  // The live session of that id, its idle time restarted; null when none (or it expired).
  std::shared_ptr<SessionState> Find(const std::string& id);
  // A new session under a fresh random id.
  std::shared_ptr<SessionState> Create();
  // Ends the session now (Abandon takes effect when its page ends).
  void Remove(const std::string& id);
  size_t Count();

 private:
  void SweepLocked(std::chrono::steady_clock::time_point now);
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<SessionState>> m_sessions;
  size_t m_maxSessions;
  double m_timeoutMinutes;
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
