// The TCP client over Winsock, with the deadlines of the Linux one. The socket is non-blocking from
// its creation and every wait is a select() bounded by what is left of the deadline: a blocking
// connect is not bound by the socket's time-outs on Windows, and a peer that trickles bytes would
// stretch a per-call time-out. LastError() gives the Winsock error number (WSAETIMEDOUT for a
// passed deadline).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cerrno>
#include <memory>

#include "platform/net/tcp_connection.h"
#include "platform/net/deadline.h"
#include "platform/net/tls_session.h"

namespace zemra::net {

namespace {

// What Await waits for, as the TLS session names it.
constexpr short kReadable = 1;
constexpr short kWritable = 4;

// Winsock is started once for the process's use of this library and stays started.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Socket handles are kernel handles, whose values fit the class's int slot.
SOCKET AsSocket(int value) { return static_cast<SOCKET>(static_cast<unsigned int>(value)); }

// Waits for socket to be ready for events (an error condition counts as ready: the next call tells
// which); returns 0, WSAETIMEDOUT or the Winsock error of the failure.
int SelectUntil(SOCKET socket, short events, bool hasDeadline, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const long long wait = MillisecondsLeft(hasDeadline, deadline);
    if (wait == 0) return WSAETIMEDOUT;
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (events & kReadable) FD_SET(socket, &readable);
    if (events & kWritable) FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    // One wait is at most a minute; the loop head decides whether the deadline has passed.
    const long long slice = wait < 0 || wait > 60000 ? 60000 : wait;
    timeval limit{static_cast<long>(slice / 1000), static_cast<long>(slice % 1000) * 1000};
    const int ready = select(0, &readable, &writable, &failed, &limit);
    if (ready > 0) return 0;
    if (ready < 0) return WSAGetLastError();
  }
}

// Returns a connected socket for one address, or INVALID_SOCKET with the Winsock error in error.
SOCKET OpenConnected(const addrinfo& address, bool hasDeadline, std::chrono::steady_clock::time_point deadline,
                     int& error) {
  SOCKET socket = WSASocketW(address.ai_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) {
    error = WSAGetLastError();
    return INVALID_SOCKET;
  }
  error = 0;
  u_long nonBlocking = 1;
  if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
    error = WSAGetLastError();
  } else if (connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      error = SelectUntil(socket, kWritable, hasDeadline, deadline);
      if (error == 0) {
        int soError = 0;
        int length = sizeof soError;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length) != 0)
          soError = WSAGetLastError();
        error = soError;
        // Ready without an error yet not writable would be a refusal that left no code behind.
        if (error == 0) {
          fd_set writable;
          FD_ZERO(&writable);
          FD_SET(socket, &writable);
          timeval now{0, 0};
          if (select(0, nullptr, &writable, nullptr, &now) != 1) error = WSAECONNREFUSED;
        }
      }
    }
  }
  if (error != 0) {
    closesocket(socket);
    return INVALID_SOCKET;
  }
  // Small commands go out at once instead of waiting for the peer's delayed ACK.
  const BOOL on = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return socket;
}

// Returns the name of this computer of the kind given, or empty.
std::string ComputerName(COMPUTER_NAME_FORMAT kind) {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameExA(kind, name, &size)) return std::string();
  return std::string(name, size);
}

}  // namespace

const int TcpConnection::kNotConnected = WSAENOTCONN;

bool TcpConnection::Await(short events) {
  const int error = SelectUntil(AsSocket(m_socket), events, m_hasDeadline, m_deadline);
  if (error == 0) return true;
  m_lastError = error;
  return false;
}

bool TcpConnection::Connect(const std::string& host, int port, int timeoutSeconds) {
  Close();
  m_lastError = 0;
  m_lookupError.clear();
  m_tlsError.clear();
  if (!StartWinsock()) {
    m_lastError = WSASYSNOTREADY;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // A numeric address first: it needs no lookup.
  int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    hints.ai_flags = AI_NUMERICSERV;
    status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  }
  if (status != 0) {
    m_lastError = status;
    m_lookupError = gai_strerrorA(status);
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  StartDeadline(timeoutSeconds);
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    const SOCKET socket = OpenConnected(*entry, m_hasDeadline, m_deadline, m_lastError);
    if (socket != INVALID_SOCKET) {
      m_socket = static_cast<int>(socket);
      m_next = m_end = 0;
      StartDeadline(0);  // no limit but the cap, if any
      return true;
    }
    if (m_lastError == WSAETIMEDOUT) break;  // the deadline covers every address together
  }
  return false;
}

std::size_t TcpConnection::SendAll(std::string_view data) {
  std::size_t sent = 0;
  if (m_socket < 0) {
    m_lastError = WSAENOTCONN;
    return 0;
  }
  if (m_tls) return SendEncrypted(data);
  while (sent < data.size()) {
    const std::size_t left = data.size() - sent;
    const int count =
        ::send(AsSocket(m_socket), data.data() + sent, left > 0x40000000 ? 0x40000000 : static_cast<int>(left), 0);
    if (count != SOCKET_ERROR) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
      m_lastError = error;
      break;
    }
    if (!Await(kWritable)) break;
  }
  return sent;
}

int TcpConnection::Refill(char& byte) {
  if (m_socket < 0) {
    m_lastError = WSAENOTCONN;
    return -1;
  }
  if (m_tls) return RefillEncrypted(byte);
  // A reply is seldom there yet when it is asked for: wait first, then read what has come.
  if (!Await(kReadable)) return -1;
  for (;;) {
    const int count = ::recv(AsSocket(m_socket), m_buffer, static_cast<int>(kBufferSize), 0);
    if (count > 0) return TakeFirst(static_cast<std::size_t>(count), byte);
    if (count == 0) {
      m_lastError = 0;
      return 0;
    }
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
      m_lastError = error;
      return -1;
    }
    if (!Await(kReadable)) return -1;
  }
}

std::string TcpConnection::SystemErrorText(int error) {
  char text[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) text[--n] = '\0';
  return n > 0 ? std::string(text) : "Winsock error " + std::to_string(error);
}

std::string TcpConnection::LocalAddressLiteral() const {
  if (m_socket < 0) return std::string();
  sockaddr_storage address{};
  int length = sizeof address;
  if (getsockname(AsSocket(m_socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::string();
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    auto* four = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_ntop(AF_INET, &four->sin_addr, text, sizeof text) == nullptr) return std::string();
    return std::string("[") + text + "]";
  }
  if (address.ss_family == AF_INET6) {
    auto* six = reinterpret_cast<sockaddr_in6*>(&address);
    if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) {
      if (inet_ntop(AF_INET, reinterpret_cast<unsigned char*>(&six->sin6_addr) + 12, text, sizeof text) == nullptr)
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
  ::shutdown(AsSocket(m_socket), SD_SEND);
  closesocket(AsSocket(m_socket));
  m_socket = -1;
  m_next = m_end = 0;
  StartDeadline(0);  // no limit but the cap, if any
}

std::string LocalHostName() { return ComputerName(ComputerNameDnsHostname); }

std::string FullyQualifiedHostName() {
  const std::string name = ComputerName(ComputerNameDnsFullyQualified);
  return name.find('.') != std::string::npos ? name : std::string();
}

}  // namespace zemra::net
