// One thread that ends runaway pages: each running page is watched with its deadline (which
// Server.ScriptTimeout may move), and when a deadline passes the page's stop runs once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zemra::script {

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;
  Watchdog();
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Starts watching; `stop` runs on the watchdog's thread when `deadline` passes. Returns a token.
  long Watch(Clock::time_point deadline, std::function<void()> stop);
  // Moves the deadline of a watched page.
  void Move(long token, Clock::time_point deadline);
  // Stops watching; after it returns, `stop` is not running and will not run.
  void Forget(long token);

 private:
  void Loop();
  struct Entry {
    Clock::time_point deadline;
    std::function<void()> stop;
  };
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<long, Entry> m_entries;
  long m_next = 1;
  long m_running = 0;  // token whose stop runs now
  bool m_quit = false;
  std::thread m_thread;
};

}  // namespace zemra::script
