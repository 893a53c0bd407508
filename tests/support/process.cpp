// Child processes and temporary folders for the tests: one way to start a child (posix_spawn,
// safe in a test that runs threads) and one bounded wait.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// POSIX leaves it to the program to declare this array of NAME=value strings, which ends with a
// null pointer.
extern char** environ;

namespace zemra::test {

namespace {

// An inherited entry whose name is also in `extra` is left out, so the child finds one value for
// it: A=1 and B=1 with A set to 2 in `extra` give B=1, A=2.
std::vector<std::string> MergedEnvironment(const Environment& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (extra.count(entry.substr(0, entry.find('='))) == 0) out.push_back(entry);
  }
  for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
  return out;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged. The closing null
// is how posix_spawn finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// One standard stream of the child: an open descriptor, a file (written when `flags` say so), or
// /dev/null.
void AddStream(posix_spawn_file_actions_t* actions, int target, int fd, const std::string& file, int flags) {
  // The duplicate does not carry the close-on-exec flag, so a descriptor that has it still reaches
  // the child as its standard stream.
  if (fd >= 0) {
    posix_spawn_file_actions_adddup2(actions, fd, target);
  } else if (!file.empty()) {
    posix_spawn_file_actions_addopen(actions, target, file.c_str(), flags, 0600);
  } else {
    posix_spawn_file_actions_addopen(actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
  }
}

using Clock = std::chrono::steady_clock;

}  // namespace

pid_t StartProcess(const std::vector<std::string>& argv, const Environment& env, const ChildStreams& streams) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;
  AddStream(&actions, 0, streams.in, "", O_RDONLY);
  AddStream(&actions, 1, streams.out, streams.outFile, writeFlags);
  AddStream(&actions, 2, streams.err, streams.errFile, writeFlags);
  // posix_spawn takes pointers to non-const characters, hence the copy. Both string lists have to
  // live until it returns.
  std::vector<std::string> args = argv;
  std::vector<std::string> envStrings = MergedEnvironment(env);
  std::vector<char*> argp = Pointers(args), envp = Pointers(envStrings);
  pid_t pid = -1;
  // Failure is reported through the return value, and pid is then unspecified, so it is set back
  // to -1.
  if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitProcess(pid_t pid, std::chrono::milliseconds limit) {
  // This lets a failed StartProcess be passed straight in. To waitpid and kill, 0 and -1 stand for
  // groups of processes, not for one child.
  if (pid <= 0) return -1;
  const auto deadline = Clock::now() + limit;
  int status = 0;
  for (;;) {
    // The child is looked at before the clock, so even a limit of 0 still collects the status of
    // one that has already ended.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // After SIGKILL this wait blocks until the child is gone, so that it does not remain as a
      // zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string ReadFirstLine(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto deadline = Clock::now() + limit;
  while (line.find('\n') == std::string::npos) {
    // The time left is worked out afresh each round, so a child that writes a few bytes at a time
    // cannot stretch the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    line.append(buffer, static_cast<size_t>(count));
  }
  return line;
}

// Output goes to files and not pipes, so a child that prints a lot cannot block on a full pipe
// while this side only waits. The files are read after the wait, and a killed program's output up
// to then is still returned.
ProcessResult RunProcess(const std::vector<std::string>& argv, const Environment& env, int seconds) {
  TempDir scratch;
  ChildStreams streams;
  streams.outFile = scratch.File("out");
  streams.errFile = scratch.File("err");
  ProcessResult r;
  r.status = WaitProcess(StartProcess(argv, env, streams), std::chrono::seconds(seconds));
  r.out = ReadFile(streams.outFile);
  r.err = ReadFile(streams.errFile);
  return r;
}

ProcessResult RunProcessOnTerminal(const std::vector<std::string>& argv, const Environment& env, int seconds) {
  ProcessResult r;
  TempDir scratch;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
  // Keeps the child from inheriting the master side of its own terminal.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  ChildStreams streams;
  streams.outFile = scratch.File("out");
  streams.err = slave;
  const pid_t pid = StartProcess(argv, env, streams);
  // As long as this process held the slave side open, the read below would not fail when the
  // program ends, and the loop would run to its deadline.
  close(slave);
  // Read the terminal until the program's side closes (EIO) or the time is up.
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  while (pid > 0 && Clock::now() < deadline) {
    pollfd p = {master, POLLIN, 0};
    // Waking every 100 ms lets the loop check the deadline while the program is silent.
    if (poll(&p, 1, 100) == 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    r.err.append(buf, static_cast<size_t>(n));
  }
  close(master);
  // The terminal has closed: the program is ending, or is killed now.
  r.status = WaitProcess(pid, std::chrono::milliseconds(200));
  r.out = ReadFile(streams.outFile);
  return r;
}

Child::Child(const std::vector<std::string>& argv, const Environment& env, const std::string& outFile,
             const std::string& errFile) {
  ChildStreams streams;
  streams.outFile = outFile;
  streams.errFile = errFile;
  m_pid = StartProcess(argv, env, streams);
}

// The source gives up the process id, so just one object kills and reaps the child.
Child::Child(Child&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }

Child::~Child() {
  // A limit of 0 means one look at the child and then the kill.
  if (m_pid > 0) WaitProcess(m_pid, std::chrono::milliseconds(0));
}

int Child::Wait(int seconds) {
  const int status = WaitProcess(m_pid, std::chrono::seconds(seconds));
  // The child has been reaped and its number may be given to another process, which the destructor
  // would otherwise kill. A second Wait returns -1.
  m_pid = -1;
  return status;
}

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array. If
  // it fails, m_path stays empty and the destructor removes nothing.
  char tmpl[] = "/tmp/zemra-test-XXXXXX";
  const char* made = mkdtemp(tmpl);
  m_path = made != nullptr ? made : "";
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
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
  // Both paths lie in the host's own folder, so its runs share one registry and leave the user's
  // alone.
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
  // For a library a.so the command becomes `register a.so`, and Run puts the program in front.
  std::vector<std::string> args = {"register"};
  args.insert(args.end(), libraries.begin(), libraries.end());
  return Run(args);
}

}  // namespace zemra::test
