// The watchdog's thread.
#include "script/pages/watchdog.h"

namespace zemra::script {

// One thread sleeps until the nearest deadline and runs the stop callbacks that are due. Watch,
// Move and Forget edit the entry map under the mutex and notify, so the sleeping loop rescans it.
// The destructor sets the quit flag, notifies and joins.
Watchdog::Watchdog() : m_thread([this] { Loop(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

long Watchdog::Watch(Clock::time_point deadline, std::function<void()> stop) {
  std::lock_guard<std::mutex> lock(m_mutex);
  long token = m_next++;
  m_entries[token] = {deadline, std::move(stop)};
  m_changed.notify_all();
  return token;
}

void Watchdog::Move(long token, Clock::time_point deadline) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_entries.find(token);
  if (it != m_entries.end()) it->second.deadline = deadline;
  m_changed.notify_all();
}

// Erasing prevents a later stop; waiting on m_running covers one already under way. Calling this
// from that same stop would wait forever.
void Watchdog::Forget(long token) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_entries.erase(token);
  m_changed.wait(lock, [&] { return m_running != token; });
}

void Watchdog::Loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_quit) {
    auto now = Clock::now();
    auto next = now + std::chrono::seconds(60);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (it->second.deadline <= now) {
        const long token = it->first;
        auto stop = std::move(it->second.stop);
        it = m_entries.erase(it);
        // Marked before unlocking, so a Forget arriving while stop runs knows to wait. Stop runs
        // unlocked, letting it or other threads call Watch and Move.
        m_running = token;
        lock.unlock();
        stop();
        lock.lock();
        m_running = 0;
        m_changed.notify_all();
        it = m_entries.begin();  // the map may have changed meanwhile
        now = Clock::now();
      } else {
        next = std::min(next, it->second.deadline);
        ++it;
      }
    }
    m_changed.wait_until(lock, next);
  }
}

}  // namespace zemra::script
