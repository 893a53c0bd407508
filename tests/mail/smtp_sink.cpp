// Starting and stopping the sink server. The server binds port 0 itself and reports the port,
// so parallel tests never race for a port number.
#include "tests/mail/smtp_sink.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/support/process.h"

namespace {

using zemra::test::ChildStreams;
using zemra::test::ReadFile;
using zemra::test::ReadFirstLine;
using zemra::test::StartProcess;
using zemra::test::WaitProcess;

constexpr std::chrono::seconds kStartLimit(60);
constexpr std::chrono::seconds kStopLimit(30);

}  // namespace

SmtpSink::SmtpSink() : SmtpSink(ZEMRA_SMTP_SINK_SCRIPT, {}) {}

SmtpSink::SmtpSink(const std::string& script, const std::vector<std::string>& args) {
  // mkdtemp writes the chosen name over the six X characters, so it needs a string that can be
  // changed.
  std::string pattern = (std::filesystem::temp_directory_path() / "zemra-sink-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  m_folder = pattern;
  int toChild[2], fromChild[2];
  // The close-on-exec flag keeps the test's own pipe ends out of child processes. A child holding
  // a copy of the write end would keep the server's input open after the destructor closes it.
  if (pipe2(toChild, O_CLOEXEC) != 0) return;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  std::vector<std::string> words = {ZEMRA_SYSTEM_PYTHON, script};
  words.insert(words.end(), args.begin(), args.end());
  words.push_back(m_folder);
  ChildStreams streams;
  streams.in = toChild[0];
  streams.out = fromChild[1];
  streams.err = STDERR_FILENO;  // what the server says about itself shows in the test's output
  m_pid = StartProcess(words, {}, streams);
  // Were the test to keep the write end of the output pipe, a server that died without a word
  // would never show as end of file, and the read below would wait out its limit.
  close(toChild[0]);
  close(fromChild[1]);
  m_stdin = toChild[1];
  if (m_pid <= 0) {
    m_pid = -1;
    close(fromChild[0]);
    return;
  }
  m_startLine = ReadFirstLine(fromChild[0], kStartLimit);
  close(fromChild[0]);
  // A first line that is not a number gives port 0, and StartLine still has its text for the
  // failure message.
  m_port = std::atoi(m_startLine.c_str());
}

SmtpSink::~SmtpSink() {
  // Closing its input tells the server to stop; the folder goes only after the wait, when nothing
  // should be writing there.
  if (m_stdin >= 0) close(m_stdin);
  if (m_pid > 0) WaitProcess(m_pid, kStopLimit);
  if (!m_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
}

std::string SmtpSink::Message(int n) const {
  return ReadFile(m_folder + "/message-" + std::to_string(n) + ".eml");
}

std::string SmtpSink::Envelope(int n) const {
  return ReadFile(m_folder + "/message-" + std::to_string(n) + ".envelope");
}

int SmtpSink::MessageCount() const {
  // Files are numbered from 1, and counting stops at the first gap.
  int count = 0;
  while (std::filesystem::exists(m_folder + "/message-" + std::to_string(count + 1) + ".eml")) ++count;
  return count;
}
