// `zemra serve` in the background for the page host tests, with its port read from its first line.
// Every wait is bounded; the other children of these tests come from tests/support/process.h.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

// `zemra serve` on a free port of 127.0.0.1.
class ServeProcess {
 public:
  // Starts `zemra serve --listen 127.0.0.1:0` with the extra arguments and waits for its
  // "listening on http://..." line. Port() is 0 when the server did not start.
  ServeProcess(const std::vector<std::string>& args, const zemra::test::Environment& env, const std::string& logDir);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;
  int Port() const { return m_port; }
  // The server's process id, for reading its /proc entries.
  pid_t Pid() const { return m_pid; }
  std::string Url(const std::string& path) const;
  // Sends `signal` and returns the exit status (-1 when it had to be killed).
  int Stop(int signal);
  // What the server printed on stderr so far.
  std::string Log() const;

 private:
  pid_t m_pid = -1;
  int m_port = 0;
  std::string m_errFile;
};

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& path);
