// Spawning and bounded waiting for the page host tests.
#include "tests/serve/serve_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace {

std::vector<std::string> MergedEnvironment(const Environment& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (extra.count(entry.substr(0, entry.find('='))) == 0) out.push_back(entry);
  }
  for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn with stdin from /dev/null and stdout to `out` (a file name or an open descriptor).
pid_t Spawn(const std::vector<std::string>& argv, const Environment& env, int outFd, const std::string& outFile,
            const std::string& errFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = argv;
  std::vector<std::string> envStrings = MergedEnvironment(env);
  std::vector<char*> argp = Pointers(args), envp = Pointers(envStrings);
  pid_t pid = -1;
  if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for `pid` at most `seconds`; kills it when it overstays. Exit status or -1.
int WaitBounded(pid_t pid, int seconds) {
  if (pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const Environment& env, const std::string& outFile,
             const std::string& errFile)
    : m_pid(Spawn(argv, env, -1, outFile, errFile)) {}

Child::Child(Child&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }

Child::~Child() {
  if (m_pid > 0) WaitBounded(m_pid, 0);
}

int Child::Wait(int seconds) {
  int status = WaitBounded(m_pid, seconds);
  m_pid = -1;
  return status;
}

RunResult Run(const std::vector<std::string>& argv, const Environment& env, const std::string& scratchDir,
              int seconds) {
  static std::atomic<int> counter{0};
  const std::string stem = scratchDir + "/run" + std::to_string(counter++);
  Child child(argv, env, stem + ".out", stem + ".err");
  RunResult r;
  r.status = child.Wait(seconds);
  r.out = ReadFile(stem + ".out");
  r.err = ReadFile(stem + ".err");
  return r;
}

ServeProcess::ServeProcess(const std::vector<std::string>& args, const Environment& env, const std::string& logDir)
    : m_errFile(logDir + "/serve.err") {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {ZEMRA_TEST_HOST, "serve", "--listen", "127.0.0.1:0"};
  argv.insert(argv.end(), args.begin(), args.end());
  m_pid = Spawn(argv, env, pipeFds[1], "", m_errFile);
  close(pipeFds[1]);
  // The first line names the port; everything after it is not read, so it goes nowhere.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  const std::string prefix = "listening on http://127.0.0.1:";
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
  int status = WaitBounded(m_pid, 30);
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
