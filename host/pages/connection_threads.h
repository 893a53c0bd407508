// The threads that serve connections: as many as there are connections being served, kept for the
// next ones once they are done, since a thread's start and end cost more than a small request.
// Threads beyond the kept number end after a while without work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace zemra::host::pages {

class ConnectionThreads {
 public:
  // Keeps `kept` threads however long they are idle; others end after `idle` without work.
  ConnectionThreads(size_t kept, std::chrono::milliseconds idle);
  // Shutdown.
  ~ConnectionThreads();
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  // Runs `task` on an idle thread or a new one, at once; false (and `task` not run) when shutting
  // down or when the system gives no new thread.
  bool Run(std::function<void()> task);
  // Takes no more tasks, waits for those given to end and for every thread to go.
  void Shutdown();

 private:
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_work;  // a task came, or shutting down
  std::condition_variable m_gone;  // a thread ended
  std::deque<std::function<void()>> m_tasks;
  size_t m_kept;
  std::chrono::milliseconds m_idleTime;
  size_t m_alive = 0;
  size_t m_idle = 0;  // threads waiting for a task
  bool m_stopping = false;
};

}  // namespace zemra::host::pages
