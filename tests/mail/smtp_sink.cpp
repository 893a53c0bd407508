// Starting and stopping the sink server. The server binds port 0 itself and reports the port,
// so parallel tests never race for a port number.
#include "tests/mail/smtp_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace {

constexpr int kStartSeconds = 60;
constexpr int kStopSeconds = 30;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the first line the child writes, waiting at most kStartSeconds.
std::string ReadFirstLine(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[64];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    line.append(buffer, static_cast<std::size_t>(count));
  }
  return line;
}

}  // namespace

SmtpSink::SmtpSink() : SmtpSink(ZEMRA_SMTP_SINK_SCRIPT, {}) {}

SmtpSink::SmtpSink(const std::string& script, const std::vector<std::string>& args) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zemra-sink-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  m_folder = pattern;
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  std::vector<std::string> words = {ZEMRA_SYSTEM_PYTHON, script};
  words.insert(words.end(), args.begin(), args.end());
  words.push_back(m_folder);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&m_pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  m_stdin = toChild[1];
  if (spawned != 0) {
    m_pid = -1;
    close(fromChild[0]);
    return;
  }
  m_startLine = ReadFirstLine(fromChild[0]);
  close(fromChild[0]);
  m_port = std::atoi(m_startLine.c_str());
}

SmtpSink::~SmtpSink() {
  if (m_stdin >= 0) close(m_stdin);
  if (m_pid > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStopSeconds);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!m_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
}

std::string SmtpSink::Message(int n) const {
  return ReadWholeFile(m_folder + "/message-" + std::to_string(n) + ".eml");
}

std::string SmtpSink::Envelope(int n) const {
  return ReadWholeFile(m_folder + "/message-" + std::to_string(n) + ".envelope");
}

int SmtpSink::MessageCount() const {
  int count = 0;
  while (std::filesystem::exists(m_folder + "/message-" + std::to_string(count + 1) + ".eml")) ++count;
  return count;
}
