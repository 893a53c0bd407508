// Drawing and clearing the progress line. The line is cut to the terminal's width: a line that
// wrapped could not be redrawn in place with a carriage return.
#include "host/job_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace zemra::host {

namespace {

// How often the elapsed time is redrawn.
constexpr std::chrono::milliseconds kRedrawEvery(200);
// The carriage return goes back to the first column and the escape sequence erases to the line's
// end, so a shorter text leaves no tail of a longer one.
constexpr const char* kClearLine = "\r\033[K";

size_t TerminalWidth() {
  struct winsize size;
  // One column stays free so that a full line does not wrap: 80 columns give 79, which is also the
  // fallback.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1;
  return 79;
}

void WriteAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

JobProgress::JobProgress(std::string what, std::function<std::string()> detail, bool enabled)
    : m_what(std::move(what)), m_detail(std::move(detail)) {
  if (enabled && isatty(STDERR_FILENO)) m_thread = std::thread([this] { Run(); });
}

JobProgress::~JobProgress() { Stop(); }

void JobProgress::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, so Run cannot check the flag, miss the notification and then sleep a
    // full interval.
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) {
    // Joining comes before clearing, since a last Draw could otherwise put the line back. A second
    // call finds nothing to join and writes nothing.
    m_thread.join();
    WriteAll(kClearLine);
  }
}

void JobProgress::Draw(const std::string& line) {
  std::string shown = line.size() > TerminalWidth() ? line.substr(0, TerminalWidth()) : line;
  WriteAll(kClearLine + shown);
}

void JobProgress::Run() {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    char buf[32];
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::snprintf(buf, sizeof buf, "%.1f s", seconds);
    return std::string(buf);
  };
  // Drawn once before the detail is asked for, because that answer may be slow.
  Draw(m_what + ", " + elapsed());
  std::string known = m_detail ? m_detail() : "";
  std::string head = m_what + (known.empty() ? "" : " (" + known + ")");
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stopping) {
    // Released while drawing, so a slow terminal does not keep Stop from setting the flag.
    lock.unlock();
    Draw(head + ", " + elapsed());
    lock.lock();
    m_wake.wait_for(lock, kRedrawEvery, [this] { return m_stopping; });
  }
}

}  // namespace zemra::host
