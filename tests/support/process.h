// Child processes for the tests: programs run to their end with what they printed captured, a
// child started in the background, bounded waits and a child's first line; and temporary folders.
// Every wait is bounded, and every child is started the same way (posix_spawn, stdin from /dev/null
// unless given, the test's environment plus the extra variables given).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zemra::test {

using Environment = std::map<std::string, std::string>;

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally or was killed for taking too long
  std::string out;
  std::string err;
};

// Where a started child's standard streams go: an open descriptor (>= 0) wins over a file name
// (created or truncated); stdin is /dev/null and stdout/stderr go nowhere when neither is given.
struct ChildStreams {
  int in = -1;
  int out = -1;
  int err = -1;
  std::string outFile;
  std::string errFile;
};

// Starts argv[0] (a path) with the arguments, the test's environment plus `env`, and `streams`;
// returns its process id, or -1 when it could not be started.
pid_t StartProcess(const std::vector<std::string>& argv, const Environment& env, const ChildStreams& streams);

// Waits at most `limit` for `pid` to end; kills it when it overstays. Returns the exit status, or -1
// when it was killed, ended by a signal or could not be waited for.
int WaitProcess(pid_t pid, std::chrono::milliseconds limit);

// Returns what a child writes on `fd` up to and including its first line feed (less when the
// stream ends or `limit` passes first).
std::string ReadFirstLine(int fd, std::chrono::milliseconds limit);

// Runs argv[0] with the arguments and the extra environment given; stdin is empty. A program still
// running after `seconds` is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, const Environment& env = {}, int seconds = 120);

// The same with standard error on a pseudo-terminal of its own (standard output still captured
// apart): `err` holds every byte the program wrote to the terminal.
ProcessResult RunProcessOnTerminal(const std::vector<std::string>& argv, const Environment& env = {},
                                   int seconds = 120);

// A child running in the background with stdout and stderr in files; killed and reaped by the
// destructor unless it was waited for.
class Child {
 public:
  // Starts argv with the test's environment plus `env`; stdin is /dev/null.
  Child(const std::vector<std::string>& argv, const Environment& env, const std::string& outFile,
        const std::string& errFile);
  Child(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();
  // Waits at most `seconds` for the exit; returns the exit status, or -1 (the child is killed) when it
  // did not end in time or ended by a signal.
  int Wait(int seconds);
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
};

// A fresh folder under /tmp, removed with its contents by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes exactly `bytes` into a file, replacing it.
void WriteFile(const std::string& path, const std::string& bytes);

// The zemra program with a class registry of its own (ZEMRA_REGISTRY in a temporary folder), for the
// tests of its commands: what it registers is seen by every later run.
class ZemraHost {
 public:
  explicit ZemraHost(std::string program);
  // Runs `zemra ARGS...` with the host's environment.
  ProcessResult Run(std::vector<std::string> args) const;
  // The same with standard error on a terminal (RunProcessOnTerminal).
  ProcessResult RunOnTerminal(std::vector<std::string> args) const;
  // Registers libraries; the result tells whether that worked.
  ProcessResult Register(const std::vector<std::string>& libraries) const;
  // Extra environment of every run, ZEMRA_REGISTRY included.
  std::map<std::string, std::string>& Env() { return m_env; }
  const TempDir& Dir() const { return m_dir; }

 private:
  std::string m_program;
  TempDir m_dir;
  std::map<std::string, std::string> m_env;
};

}  // namespace zemra::test
