// Every waiting thread takes one task, so a task finds a thread at once whenever the tasks not yet
// taken are no more than the threads waiting; otherwise a new thread starts.
#include "host/pages/connection_threads.h"

#include <system_error>
#include <thread>

namespace zemra::host::pages {

ConnectionThreads::ConnectionThreads(size_t kept, std::chrono::milliseconds idle) : m_kept(kept), m_idleTime(idle) {}

ConnectionThreads::~ConnectionThreads() { Shutdown(); }

bool ConnectionThreads::Run(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stopping) return false;
  m_tasks.push_back(std::move(task));
  if (m_tasks.size() <= m_idle) {
    m_work.notify_one();
    return true;
  }
  try {
    std::thread([this] { Loop(); }).detach();
  } catch (const std::system_error&) {
    m_tasks.pop_back();
    return false;
  }
  ++m_alive;
  return true;
}

void ConnectionThreads::Shutdown() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_stopping = true;
  m_work.notify_all();
  m_gone.wait(lock, [this] { return m_alive == 0; });
}

void ConnectionThreads::Loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_tasks.empty()) {
      if (m_stopping) break;
      ++m_idle;
      const bool woken = m_work.wait_for(lock, m_idleTime, [this] { return !m_tasks.empty() || m_stopping; });
      --m_idle;
      if (!woken && m_alive > m_kept) break;
      continue;
    }
    std::function<void()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what the task holds goes before the thread waits again
    lock.lock();
  }
  // Under the lock, so that Shutdown cannot return (and the pool go) before this thread is done with it.
  --m_alive;
  m_gone.notify_all();
}

}  // namespace zemra::host::pages
