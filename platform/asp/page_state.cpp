// Sessions and the application's values.
#include "platform/asp/page_state.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

namespace zemra::asp {

using zemra::com::CComVariant;

namespace {

// Keeps what outlives a page: values under lower-case names, sessions under random ids, and an
// application lock that a page owns by its pointer. Values are copied in and out under the store's
// mutex, so callers hold no pointer into it. Expired sessions are dropped during Find and Create,
// not by a timer. SessionStore locks itself before a session, an order other code must keep to
// avoid deadlock. The value store knows nothing of the application lock, so writers call
// WaitForWrite first.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// 128 bits from the system's random source, as hex.
std::string RandomId() {
  static std::mutex mutex;
  static std::random_device source;
  // The one random source is shared by all threads, so draws from it take turns.
  std::lock_guard<std::mutex> lock(mutex);
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  // Four words of eight digits make 32 characters, lowest four bits first: 0x1234abcd is written
  // as dcba4321.
  for (int i = 0; i < 4; ++i) {
    uint32_t word = source();
    for (int b = 0; b < 8; ++b, word >>= 4) id.push_back(kHex[word & 15]);
  }
  return id;
}

// Idle past its time-out, or abandoned; the session's own lock is held only while it is read.
bool Expired(SessionState& session, std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> lock(session.mutex);
  // The ratio makes the unit a minute with fractions: 90 seconds give 1.5. Idle time equal to the
  // time-out still counts as live.
  const auto idle = std::chrono::duration<double, std::ratio<60>>(now - session.lastUsed).count();
  return idle > session.timeoutMinutes || session.abandoned;
}

// The client that an allowance of new sessions belongs to: its address, or for IPv6 its /64 network,
// the block one host is given.
std::string ClientKey(const std::string& address) {
  if (address.find(':') == std::string::npos || address.rfind("::ffff:", 0) == 0) return address;
  in6_addr a{};
  if (inet_pton(AF_INET6, address.c_str(), &a) != 1) return address;
  std::memset(a.s6_addr + 8, 0, 8);
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(AF_INET6, &a, text, sizeof text);
  return std::string(text) + "/64";
}

}  // namespace

// Put does not ask this itself, so its callers have to. By-reference variants are refused, because
// their flag is part of vt.
bool ValueStore::Keepable(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_INT: case VT_R4: case VT_R8: case VT_BOOL:
    case VT_BSTR: case VT_UI1: case VT_UINT:
      return true;
    default:
      return v.vt == (VT_ARRAY | VT_UI1);
  }
}

void ValueStore::Get(const std::string& name, VARIANT* out) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // `out` must be initialised by the caller, as its old content is released here; an absent name
  // leaves it empty.
  VariantClear(out);
  auto it = m_values.find(Lower(name));
  if (it != m_values.end()) VariantCopy(out, &it->second.second);
}

void ValueStore::Put(const std::string& name, const VARIANT& value) {
  CComVariant copy;
  VariantCopy(&copy, &value);
  std::lock_guard<std::mutex> lock(m_mutex);
  auto& slot = m_values[Lower(name)];
  // The latest spelling wins: after putting "Total" and then "TOTAL" there is one entry, and Key
  // returns "TOTAL".
  slot.first = name;
  slot.second = copy;
}

void ValueStore::Remove(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values.erase(Lower(name));
}

void ValueStore::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values.clear();
}

size_t ValueStore::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_values.size();
}

// Positions follow the lower-case names, not the order of insertion, and can shift when another
// thread puts or removes a value between calls.
std::string ValueStore::Key(size_t n) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (n >= m_values.size()) return "";
  auto it = m_values.begin();
  std::advance(it, static_cast<long>(n));
  return it->second.first;
}

SessionStore::SessionStore(size_t maxSessions, double timeoutMinutes, size_t perClientPerMinute)
    : m_maxSessions(maxSessions), m_timeoutMinutes(timeoutMinutes), m_perClientPerMinute(perClientPerMinute) {}

void SessionStore::SweepLocked(Clock::time_point now) {
  // A walk over every session at most once a second; Find checks its own session's age anyway.
  if (now - m_lastSweep < std::chrono::seconds(1)) return;
  m_lastSweep = now;
  for (auto it = m_sessions.begin(); it != m_sessions.end();) {
    if (Expired(*it->second, now)) it = m_sessions.erase(it);
    else ++it;
  }
  // A client idle for a minute has its whole allowance back: nothing to remember.
  for (auto it = m_allowances.begin(); it != m_allowances.end();) {
    if (now - it->second.at >= std::chrono::minutes(1)) it = m_allowances.erase(it);
    else ++it;
  }
}

bool SessionStore::TakeAllowanceLocked(const std::string& clientAddress, Clock::time_point now) {
  if (m_perClientPerMinute == 0) return true;
  const double most = static_cast<double>(m_perClientPerMinute);
  auto [it, fresh] = m_allowances.emplace(ClientKey(clientAddress), Allowance{most, now});
  Allowance& a = it->second;
  if (!fresh) {
    const double minutes = std::chrono::duration<double, std::ratio<60>>(now - a.at).count();
    a.left = std::min(most, a.left + minutes * most);
    a.at = now;
  }
  if (a.left < 1) return false;
  a.left -= 1;
  return true;
}

std::shared_ptr<SessionState> SessionStore::Find(const std::string& id) {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(m_mutex);
  SweepLocked(now);
  auto it = m_sessions.find(id);
  if (it == m_sessions.end()) return nullptr;
  if (Expired(*it->second, now)) {
    m_sessions.erase(it);
    return nullptr;
  }
  std::lock_guard<std::mutex> sessionLock(it->second->mutex);
  it->second->lastUsed = now;
  it->second->returned = true;
  return it->second;
}

void SessionStore::EvictOneLocked() {
  // A flood of new sessions, each used once, must not push out the sessions that people are using.
  // lastUsed and returned are written under the store's lock as well as the session's: the store's
  // is enough to read them.
  auto oldest = m_sessions.end();
  bool oldestReturned = true;
  for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
    const SessionState& s = *it->second;
    if (oldest == m_sessions.end() || (oldestReturned && !s.returned) ||
        (oldestReturned == s.returned && s.lastUsed < oldest->second->lastUsed)) {
      oldest = it;
      oldestReturned = s.returned;
    }
  }
  if (oldest != m_sessions.end()) m_sessions.erase(oldest);
}

std::shared_ptr<SessionState> SessionStore::Create(const std::string& clientAddress) {
  // Made before the store is locked: the random source is slow, and a refused one costs nothing.
  auto session = std::make_shared<SessionState>();
  session->id = RandomId();
  session->timeoutMinutes = m_timeoutMinutes;
  session->lastUsed = Clock::now();
  std::lock_guard<std::mutex> lock(m_mutex);
  SweepLocked(session->lastUsed);
  if (!TakeAllowanceLocked(clientAddress, session->lastUsed)) return nullptr;
  while (m_sessions.size() >= m_maxSessions && !m_sessions.empty()) EvictOneLocked();
  m_sessions[session->id] = session;
  return session;
}

void SessionStore::Remove(const std::string& id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sessions.erase(id);
}

size_t SessionStore::Count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sessions.size();
}

// `page` is only compared, never dereferenced. `stop` runs with m_mutex held, so it must not call
// back into this object.
bool ApplicationState::Lock(const void* page, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_owner != nullptr && m_owner != page) {
    if (stop && stop()) return false;
    // Waiting releases the mutex so that the owner can unlock; the 50 ms limit makes sure `stop`
    // is asked again even if nobody does.
    m_changed.wait_for(lock, std::chrono::milliseconds(50));
  }
  m_owner = page;
  ++m_depth;
  return true;
}

// Two Lock calls need two Unlock calls before another page gets in; a call from a page that is not
// the owner changes nothing.
void ApplicationState::Unlock(const void* page) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_owner != page) return;
  if (--m_depth == 0) m_owner = nullptr;
  m_changed.notify_all();
}

void ApplicationState::UnlockAll(const void* page) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_owner != page) return;
  m_owner = nullptr;
  m_depth = 0;
  m_changed.notify_all();
}

// Only waits, without taking ownership; the page that holds the lock passes at once.
bool ApplicationState::WaitForWrite(const void* page, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_owner != nullptr && m_owner != page) {
    if (stop && stop()) return false;
    m_changed.wait_for(lock, std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace zemra::asp
