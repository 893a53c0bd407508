// Runs a program to its end and captures what it printed, and temporary folders, for the tests of
// the command line. Every wait is bounded.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally or was killed for taking too long
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments and the extra environment given; stdin is empty. A program still
// running after `seconds` is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                         int seconds = 120);

// The same with standard error on a pseudo-terminal of its own (standard output still captured
// apart): `err` holds every byte the program wrote to the terminal.
ProcessResult RunProcessOnTerminal(const std::vector<std::string>& argv,
                                   const std::map<std::string, std::string>& env = {}, int seconds = 120);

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
