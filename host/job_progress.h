// The progress line of a long job on a terminal: "zemra export: project 1 (7 tasks), 12.4 s" on
// standard error, redrawn in place a few times a second and cleared when the job ends. Nothing is
// written when standard error is not a terminal or when the user asked for quiet.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zemra::host {

class JobProgress {
 public:
  // `what` opens the line ("zemra export: project 1"); `detail`, when given, is asked once on the
  // progress thread for what is known of the work ("7 tasks"), so that a slow answer never holds
  // the job up. Starts drawing at once when `enabled` and standard error is a terminal.
  JobProgress(std::string what, std::function<std::string()> detail, bool enabled);
  // Stops and clears the line.
  ~JobProgress();
  JobProgress(const JobProgress&) = delete;
  JobProgress& operator=(const JobProgress&) = delete;

  // Stops drawing and clears the line, so that the caller may print; safe to call more than once.
  void Stop();

 private:
  void Run();
  void Draw(const std::string& line);

  std::string m_what;
  std::function<std::string()> m_detail;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace zemra::host
