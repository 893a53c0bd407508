// Starting and stopping `zemra serve` for the page host tests.
#include "tests/serve/serve_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

using zemra::test::ChildStreams;
using zemra::test::Environment;
using zemra::test::ReadFile;
using zemra::test::ReadFirstLine;
using zemra::test::StartProcess;
using zemra::test::WaitProcess;

// Ties a server process to the lifetime of an object. The constructor sends the child's stdout
// into a pipe and its stderr into a file, and takes the port from the first line of the pipe. Stop
// signals and reaps the child, and the destructor does so with SIGKILL if nobody has. A positive
// m_pid means there is still a child to reap.
ServeProcess::ServeProcess(const std::vector<std::string>& args, const Environment& env, const std::string& logDir)
    : m_errFile(logDir + "/serve.err") {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {ZEMRA_TEST_HOST, "serve", "--listen", "127.0.0.1:0"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildStreams streams;
  streams.out = pipeFds[1];
  streams.errFile = m_errFile;
  m_pid = StartProcess(argv, env, streams);
  // While this copy of the write end is open, a child that dies silently gives no end of file.
  close(pipeFds[1]);
  // The first line names the port; everything after it is not read, so it goes nowhere.
  const std::string line = ReadFirstLine(pipeFds[0], std::chrono::seconds(20));
  close(pipeFds[0]);
  const std::string prefix = "listening on http://127.0.0.1:";
  // rfind from position 0 is a prefix test; any other first line leaves m_port at 0.
  if (line.rfind(prefix, 0) == 0) m_port = std::atoi(line.c_str() + prefix.size());
}

ServeProcess::~ServeProcess() {
  if (m_pid > 0) Stop(SIGKILL);
}

std::string ServeProcess::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int ServeProcess::Stop(int signal) {
  if (m_pid <= 0) return -1;
  kill(m_pid, signal);
  const int status = WaitProcess(m_pid, std::chrono::seconds(30));
  // Makes a second Stop return -1 and keeps the destructor from signalling a reaped pid.
  m_pid = -1;
  return status;
}

std::string ServeProcess::Log() const { return ReadFile(m_errFile); }

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path, ec)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}
