// Child processes for the page host tests: `zemra serve` running in the background with its port
// read from its first line, and short-lived clients (curl) started in parallel. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"

using Environment = std::map<std::string, std::string>;

// A started child; stdout and stderr go to files.
class Child {
 public:
  // Starts argv with the current environment plus `env`; stdin is /dev/null.
  Child(const std::vector<std::string>& argv, const Environment& env, const std::string& outFile,
        const std::string& errFile);
  Child(Child&& other) noexcept;
  Child(const Child&) = delete;
  ~Child();
  // Waits at most `seconds` for the exit; returns the exit status, or -1 (the child is killed) when it
  // did not end in time or ended by a signal.
  int Wait(int seconds);
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
};

// Runs a program to its end (at most `seconds`); returns its exit status and what it printed.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};
RunResult Run(const std::vector<std::string>& argv, const Environment& env, const std::string& scratchDir,
              int seconds = 60);

// `zemra serve` on a free port of 127.0.0.1.
class ServeProcess {
 public:
  // Starts `zemra serve --listen 127.0.0.1:0` with the extra arguments and waits for its
  // "listening on http://..." line. Port() is 0 when the server did not start.
  ServeProcess(const std::vector<std::string>& args, const Environment& env, const std::string& logDir);
  ~ServeProcess();
  int Port() const { return m_port; }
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
