// The TCP client over Winsock. The send and receive time-outs are socket options; a blocking
// connect is not bound by them on Windows, so the connect runs non-blocking and waits in select()
// for at most the time-out. LastError() gives the Winsock error number (WSAETIMEDOUT for a time-out).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <memory>

#include "platform/net/tcp_connection.h"

namespace {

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

bool SetTimeouts(SOCKET socket, int timeoutSeconds) {
  const DWORD limit = static_cast<DWORD>(timeoutSeconds) * 1000;
  return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit) == 0 &&
         setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit) == 0;
}

// Connects without blocking and waits for the outcome; returns 0 or the Winsock error.
int ConnectWithin(SOCKET socket, const addrinfo& address, int timeoutSeconds) {
  u_long nonBlocking = 1;
  if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) return WSAGetLastError();
  int error = 0;
  if (connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(socket, &writable);
      FD_SET(socket, &failed);
      timeval limit{timeoutSeconds, 0};
      const int ready = select(0, nullptr, &writable, &failed, timeoutSeconds > 0 ? &limit : nullptr);
      if (ready == 0) {
        error = WSAETIMEDOUT;
      } else if (ready < 0) {
        error = WSAGetLastError();
      } else {
        int soError = 0;
        int length = sizeof soError;
        getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length);
        error = FD_ISSET(socket, &failed) && soError == 0 ? WSAECONNREFUSED : soError;
      }
    }
  }
  u_long blocking = 0;
  if (error == 0 && ioctlsocket(socket, FIONBIO, &blocking) != 0) error = WSAGetLastError();
  return error;
}

// Returns a connected socket for one address, or INVALID_SOCKET with the Winsock error in error.
SOCKET OpenConnected(const addrinfo& address, int timeoutSeconds, int& error) {
  SOCKET socket = ::socket(address.ai_family, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    error = WSAGetLastError();
    return INVALID_SOCKET;
  }
  error = 0;
  if (timeoutSeconds > 0 && !SetTimeouts(socket, timeoutSeconds)) error = WSAGetLastError();
  else error = ConnectWithin(socket, address, timeoutSeconds);
  if (error != 0) {
    closesocket(socket);
    return INVALID_SOCKET;
  }
  const BOOL on = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return socket;
}

}  // namespace

TcpConnection::~TcpConnection() { Close(); }

bool TcpConnection::Connect(const std::string& host, int port, int timeoutSeconds) {
  Close();
  m_lastError = 0;
  m_lookupError.clear();
  if (!StartWinsock()) {
    m_lastError = WSASYSNOTREADY;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    hints.ai_flags = 0;
    status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  }
  if (status != 0) {
    m_lastError = status;
    m_lookupError = gai_strerrorA(status);
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    SOCKET socket = OpenConnected(*entry, timeoutSeconds, m_lastError);
    if (socket != INVALID_SOCKET) {
      m_socket = static_cast<int>(socket);
      m_next = m_end = 0;
      return true;
    }
  }
  return false;
}

std::size_t TcpConnection::SendAll(std::string_view data) {
  std::size_t sent = 0;
  if (m_socket < 0) {
    m_lastError = WSAENOTCONN;
    return 0;
  }
  while (sent < data.size()) {
    const std::size_t left = data.size() - sent;
    const int count = ::send(AsSocket(m_socket), data.data() + sent, left > 0x40000000 ? 0x40000000 : static_cast<int>(left), 0);
    if (count == SOCKET_ERROR) {
      m_lastError = WSAGetLastError();
      break;
    }
    sent += static_cast<std::size_t>(count);
  }
  return sent;
}

int TcpConnection::Refill(char& byte) {
  if (m_socket < 0) {
    m_lastError = WSAENOTCONN;
    return -1;
  }
  const int count = ::recv(AsSocket(m_socket), m_buffer, static_cast<int>(kBufferSize), 0);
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
  m_lastError = WSAGetLastError();
  return -1;
}

std::string TcpConnection::LastErrorText() const {
  if (!m_lookupError.empty()) return m_lookupError;
  if (m_lastError == 0) return "connection closed by peer";
  char text[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(m_lastError), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) text[--n] = '\0';
  return n > 0 ? std::string(text) : "Winsock error " + std::to_string(m_lastError);
}

void TcpConnection::Close() {
  if (m_socket < 0) return;
  ::shutdown(AsSocket(m_socket), SD_SEND);
  closesocket(AsSocket(m_socket));
  m_socket = -1;
  m_next = m_end = 0;
}
