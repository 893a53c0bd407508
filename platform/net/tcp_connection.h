// A blocking TCP client connection with optional time-outs: connect by host name or numeric
// address (IPv4 or IPv6), send everything, receive through a buffer, and close on destruction.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Returns true once a connection to one of the addresses of host:port is established. Each
  // address is tried in turn; timeoutSeconds bounds each attempt and later every send and
  // receive (0: no time limit). TCP_NODELAY is set on the connection.
  bool Connect(const std::string& host, int port, int timeoutSeconds);

  // Returns whether Connect succeeded and Close has not been called since.
  bool IsConnected() const { return m_socket >= 0; }

  // Sends every byte, blocking; returns how many went out (all of them unless a failure or the
  // time-out stopped it).
  std::size_t SendAll(std::string_view data);

  // Gives the next received byte: 1 with the byte, 0 when the peer closed, -1 on failure or
  // time-out. Bytes beyond the one asked for stay buffered for the next call.
  int ReceiveByte(char& byte) {
    if (m_next < m_end) {
      byte = m_buffer[m_next++];
      return 1;
    }
    return Refill(byte);
  }

  // The errno of the last failed operation (ETIMEDOUT for a time-out); 0 when the last receive
  // found the connection closed by the peer, or nothing has failed.
  int LastError() const { return m_lastError; }

  // Returns a readable description of the last failure (name lookup errors included).
  std::string LastErrorText() const;

  // Shuts down the sending direction of an established connection, then closes the socket.
  // Safe to call more than once.
  void Close();

 private:
  int Refill(char& byte);

  static constexpr std::size_t kBufferSize = 8192;
  int m_socket = -1;
  int m_lastError = 0;
  std::string m_lookupError;
  std::size_t m_next = 0;
  std::size_t m_end = 0;
  char m_buffer[kBufferSize];
};
