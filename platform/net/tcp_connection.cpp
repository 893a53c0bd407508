// A blocking TCP client connection with optional time-outs. The time-outs are socket options
// set once before connecting, so neither the connect nor the data path costs extra system calls.
#include "platform/net/tcp_connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

// A timed-out socket call reports EAGAIN; callers see the time-out as what it is.
int ErrnoOfFailure() { return (errno == EAGAIN || errno == EWOULDBLOCK) ? ETIMEDOUT : errno; }

// Waits for a connect that a signal interrupted to finish; returns 0 or the errno that ended it.
int AwaitConnect(int socket, int timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    int wait = -1;
    if (timeoutSeconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return ETIMEDOUT;
      wait = static_cast<int>(left.count());
    }
    pollfd entry{socket, POLLOUT, 0};
    const int ready = poll(&entry, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

bool SetTimeouts(int socket, int timeoutSeconds) {
  timeval limit{};
  limit.tv_sec = timeoutSeconds;
  return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
         setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

// Returns a connected socket for one address, or -1 with the errno of the failure in error.
// The send time-out also bounds a blocking connect, which then fails with EINPROGRESS: no
// non-blocking dance is needed, and every mail saves the system calls it would cost.
int OpenConnected(const addrinfo& address, int timeoutSeconds, int& error) {
  const int socket = ::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (socket < 0) {
    error = errno;
    return -1;
  }
  error = 0;
  if (timeoutSeconds > 0 && !SetTimeouts(socket, timeoutSeconds)) {
    error = errno;
  } else if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno == EINTR) error = AwaitConnect(socket, timeoutSeconds);
    else error = (errno == EINPROGRESS) ? ETIMEDOUT : errno;
  }
  if (error != 0) {
    ::close(socket);
    return -1;
  }
  // Small commands go out at once instead of waiting for the peer's delayed ACK.
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return socket;
}

}  // namespace

TcpConnection::~TcpConnection() { Close(); }

bool TcpConnection::Connect(const std::string& host, int port, int timeoutSeconds) {
  Close();
  m_lastError = 0;
  m_lookupError.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // A numeric address first: it needs no lookup, and no interface query either.
  int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status == EAI_NONAME) {
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (status == EAI_NONAME || status == EAI_ADDRFAMILY || status == EAI_NODATA) {
      // AI_ADDRCONFIG hides loopback-only families on hosts without a routable address of
      // that family; try once more without it before giving up on the name.
      hints.ai_flags = AI_NUMERICSERV;
      status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
  }
  if (status != 0) {
    m_lastError = (status == EAI_SYSTEM) ? errno : EHOSTUNREACH;
    m_lookupError = gai_strerror(status);
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    m_socket = OpenConnected(*entry, timeoutSeconds, m_lastError);
    if (m_socket >= 0) {
      m_next = m_end = 0;
      return true;
    }
  }
  return false;
}

std::size_t TcpConnection::SendAll(std::string_view data) {
  std::size_t sent = 0;
  if (m_socket < 0) {
    m_lastError = ENOTCONN;
    return 0;
  }
  while (sent < data.size()) {
    const ssize_t count = ::send(m_socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (count < 0) {
      if (errno == EINTR) continue;
      m_lastError = ErrnoOfFailure();
      break;
    }
    sent += static_cast<std::size_t>(count);
  }
  return sent;
}

int TcpConnection::Refill(char& byte) {
  if (m_socket < 0) {
    m_lastError = ENOTCONN;
    return -1;
  }
  for (;;) {
    const ssize_t count = ::recv(m_socket, m_buffer, kBufferSize, 0);
    if (count > 0) {
      m_next = 1;
      m_end = static_cast<std::size_t>(count);
      byte = m_buffer[0];
      return 1;
    }
    if (count == 0) {
      m_lastError = 0;
      return 0;
    }
    if (errno == EINTR) continue;
    m_lastError = ErrnoOfFailure();
    return -1;
  }
}

std::string TcpConnection::LastErrorText() const {
  if (!m_lookupError.empty()) return m_lookupError;
  if (m_lastError == 0) return "connection closed by peer";
  return std::strerror(m_lastError);
}

void TcpConnection::Close() {
  if (m_socket < 0) return;
  ::shutdown(m_socket, SHUT_WR);
  ::close(m_socket);
  m_socket = -1;
  m_next = m_end = 0;
}
