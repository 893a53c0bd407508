// The web server's log; see server_log.h.
#include "platform/asp/server_log.h"

#include <unistd.h>

#include <cerrno>

namespace zemra::asp {

void WriteServerLog(const std::string& line) {
  const std::string text = line + "\n";
  const char* next = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to report that the log cannot be written
    }
    next += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace zemra::asp
