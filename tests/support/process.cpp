// Child processes and temporary folders for the command-line tests.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         int seconds) {
  TempDir scratch;
  std::string outPath = scratch.File("out"), errPath = scratch.File("err");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  ProcessResult r;
  int status = 0;
  const long deadlineMs = static_cast<long>(seconds) * 1000;
  long waitedMs = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && waitedMs < deadlineMs) {
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    waitedMs += 10;
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (done == pid && WIFEXITED(status)) {
    r.status = WEXITSTATUS(status);
  }
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

ProcessResult RunProcessOnTerminal(const std::vector<std::string>& argv,
                                   const std::map<std::string, std::string>& env, int seconds) {
  ProcessResult r;
  TempDir scratch;
  std::string outPath = scratch.File("out");
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(slave, 2);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(slave);
  // Read the terminal until the program's side closes (EIO) or the time is up.
  const long deadlineMs = static_cast<long>(seconds) * 1000;
  long waitedMs = 0;
  char buf[4096];
  while (waitedMs < deadlineMs) {
    struct pollfd p = {master, POLLIN, 0};
    int ready = poll(&p, 1, 100);
    if (ready == 0) {
      waitedMs += 100;
      continue;
    }
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    r.err.append(buf, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    struct timespec pause = {0, 200 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
    }
  }
  if (status != -1 && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = ReadFile(outPath);
  return r;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/zemra-test-XXXXXX";
  const char* made = mkdtemp(tmpl);
  m_path = made != nullptr ? made : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ZemraHost::ZemraHost(std::string program) : m_program(std::move(program)) {
  m_env["ZEMRA_REGISTRY"] = m_dir.File("registry.reg");
  m_env["ZEMRA_REGLOG"] = m_dir.File("reg.txt");
}

ProcessResult ZemraHost::Run(std::vector<std::string> args) const {
  args.insert(args.begin(), m_program);
  return RunProcess(args, m_env);
}

ProcessResult ZemraHost::RunOnTerminal(std::vector<std::string> args) const {
  args.insert(args.begin(), m_program);
  return RunProcessOnTerminal(args, m_env);
}

ProcessResult ZemraHost::Register(const std::vector<std::string>& libraries) const {
  std::vector<std::string> args = {"register"};
  args.insert(args.end(), libraries.begin(), libraries.end());
  return Run(args);
}
