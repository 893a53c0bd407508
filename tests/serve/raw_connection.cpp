// Blocking sockets with bounded reads.
#include "tests/serve/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

// Wraps one blocking TCP socket that belongs to the object from construction to the close in the
// destructor. The constructor optionally binds a source address, then connects over loopback; Send
// and ReceiveAll move raw bytes, and Unanswered peeks without reading. Callers check Connected or
// the result of Send first.
RawConnection::RawConnection(int port, const std::string& from) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
  if (!from.empty()) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
        bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
      return;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

RawConnection::~RawConnection() { close(m_fd); }

bool RawConnection::Send(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    // The kernel may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer
    // into an error instead of a SIGPIPE that would end the test program.
    ssize_t n = send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

std::string RawConnection::ReceiveAll(int seconds) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{m_fd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the deadline be checked even when the server sends nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

bool RawConnection::Unanswered() const {
  pollfd p{m_fd, POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}
