// A TCP client connection with deadlines. The socket is non-blocking from its creation: every wait
// is a poll bounded by what is left of the deadline, so a peer that trickles bytes cannot stretch
// an operation beyond it, as a per-call socket time-out would let it.
#include "platform/net/tcp_connection.h"

#include "platform/net/deadline.h"
#include "platform/net/tls_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zemra::net {

namespace {

// Waits for socket to be ready for events; returns 0, ETIMEDOUT or the errno of the failure.
int PollUntil(int socket, short events, bool hasDeadline, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const long long wait = MillisecondsLeft(hasDeadline, deadline);
    if (wait == 0) return ETIMEDOUT;
    pollfd entry{socket, events, 0};
    const int ready = poll(&entry, 1, wait > 0x7fffffff ? 0x7fffffff : static_cast<int>(wait));
    if (ready > 0) return 0;  // readiness or an error condition: the next call tells which
    if (ready == 0) continue;  // the loop head decides whether the deadline has passed
    if (errno != EINTR) return errno;
  }
}

// Returns a connected socket for one address, or -1 with the errno of the failure in error.
int OpenConnected(const addrinfo& address, bool hasDeadline, std::chrono::steady_clock::time_point deadline,
                  int& error) {
  const int socket = ::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (socket < 0) {
    error = errno;
    return -1;
  }
  error = 0;
  if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno == EINPROGRESS || errno == EINTR) {
      error = PollUntil(socket, POLLOUT, hasDeadline, deadline);
      socklen_t length = sizeof error;
      if (error == 0 && getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    } else {
      error = errno;
    }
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

const int TcpConnection::kNotConnected = ENOTCONN;

bool TcpConnection::Await(short events) {
  const int error = PollUntil(m_socket, events, m_hasDeadline, m_deadline);
  if (error == 0) return true;
  m_lastError = error;
  return false;
}

bool TcpConnection::Connect(const std::string& host, int port, int timeoutSeconds) {
  Close();
  m_lastError = 0;
  m_lookupError.clear();
  m_tlsError.clear();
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
  StartDeadline(timeoutSeconds);
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    m_socket = OpenConnected(*entry, m_hasDeadline, m_deadline, m_lastError);
    if (m_socket >= 0) {
      m_next = m_end = 0;
      StartDeadline(0);  // no limit but the cap, if any
      return true;
    }
    if (m_lastError == ETIMEDOUT) break;  // the deadline covers every address together
  }
  return false;
}

std::size_t TcpConnection::SendAll(std::string_view data) {
  std::size_t sent = 0;
  if (m_socket < 0) {
    m_lastError = ENOTCONN;
    return 0;
  }
  if (m_tls) return SendEncrypted(data);
  while (sent < data.size()) {
    const ssize_t count = ::send(m_socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (count >= 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      m_lastError = errno;
      break;
    }
    if (!Await(POLLOUT)) break;
  }
  return sent;
}

int TcpConnection::Refill(char& byte) {
  if (m_socket < 0) {
    m_lastError = ENOTCONN;
    return -1;
  }
  if (m_tls) return RefillEncrypted(byte);
  // A reply is seldom there yet when it is asked for: wait first, then read what has come.
  if (!Await(POLLIN)) return -1;
  for (;;) {
    const ssize_t count = ::recv(m_socket, m_buffer, kBufferSize, 0);
    if (count > 0) return TakeFirst(static_cast<std::size_t>(count), byte);
    if (count == 0) {
      m_lastError = 0;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      m_lastError = errno;
      return -1;
    }
    if (!Await(POLLIN)) return -1;
  }
}

std::string TcpConnection::SystemErrorText(int error) { return std::strerror(error); }

std::string TcpConnection::LocalAddressLiteral() const {
  if (m_socket < 0) return std::string();
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::string();
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* four = reinterpret_cast<const sockaddr_in*>(&address);
    if (inet_ntop(AF_INET, &four->sin_addr, text, sizeof text) == nullptr) return std::string();
    return std::string("[") + text + "]";
  }
  if (address.ss_family == AF_INET6) {
    const auto* six = reinterpret_cast<const sockaddr_in6*>(&address);
    if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) {
      if (inet_ntop(AF_INET, reinterpret_cast<const unsigned char*>(&six->sin6_addr) + 12, text, sizeof text) ==
          nullptr)
        return std::string();
      return std::string("[") + text + "]";
    }
    if (inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text) == nullptr) return std::string();
    return std::string("[IPv6:") + text + "]";
  }
  return std::string();
}

void TcpConnection::Close() {
  if (m_tls) m_tls->Close();
  m_tls.reset();
  if (m_socket < 0) return;
  ::shutdown(m_socket, SHUT_WR);
  ::close(m_socket);
  m_socket = -1;
  m_next = m_end = 0;
  StartDeadline(0);  // no limit but the cap, if any
}

std::string LocalHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::string FullyQualifiedHostName() {
  const std::string name = LocalHostName();
  if (name.empty()) return std::string();
  if (name.find('.') != std::string::npos) return name;
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return std::string();
  std::string canonical = (found != nullptr && found->ai_canonname != nullptr) ? found->ai_canonname : "";
  freeaddrinfo(found);
  return canonical.find('.') != std::string::npos ? canonical : std::string();
}

}  // namespace zemra::net
