// A TCP client connection whose every wait is bounded by a deadline that the caller sets: connect by
// host name or numeric address (IPv4 or IPv6), optionally turn on TLS, send everything, receive
// through a buffer, close on destruction. The caller decides what one deadline covers (a whole
// reply, one send, the handshake), and it holds alike whether the connection is encrypted or not.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zemra::net {

class TlsSession;

class TcpConnection {
 public:
  TcpConnection();
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Returns true once a connection to one of the addresses of host:port is established. Each
  // address is tried in turn, all of them within one deadline of timeoutSeconds (0: no time
  // limit; the name lookup itself is not bounded). TCP_NODELAY is set on the connection. The
  // deadline of later operations is unset until StartDeadline.
  bool Connect(const std::string& host, int port, int timeoutSeconds);

  // Returns whether Connect succeeded and Close has not been called since.
  bool IsConnected() const { return m_socket >= 0; }

  // Returns true once TLS is on: the handshake done within the current deadline, the server's
  // certificate verified against caFile (empty: the system's CAs) and against serverName. Refused
  // when bytes the server sent in the clear are still unread: they would pass for encrypted ones.
  // From then on every send and receive is encrypted. On failure the connection is unusable.
  bool StartTls(const std::string& serverName, const std::string& caFile);

  // Returns whether TLS is on.
  bool IsEncrypted() const { return m_tls != nullptr; }

  // From now on, sends and receives fail with ETIMEDOUT once timeoutSeconds have passed, however
  // many bytes trickle in meanwhile (0: no time limit). Holds until the next call.
  void StartDeadline(int timeoutSeconds);

  // From now on, every deadline that Connect or StartDeadline sets ends at latest by `latest`, and
  // one without a time limit ends there: a bound on a whole exchange, however many steps it takes.
  // Holds for the life of the object, across Close and Connect.
  void CapDeadlines(std::chrono::steady_clock::time_point latest);

  // Sends every byte; returns how many went out (all of them unless a failure or the deadline
  // stopped it).
  std::size_t SendAll(std::string_view data);

  // Gives the next received byte: 1 with the byte, 0 when the peer closed, -1 on failure or when
  // the deadline has passed. Bytes beyond the one asked for stay buffered for the next call.
  int ReceiveByte(char& byte) {
    if (m_next < m_end) {
      byte = m_buffer[m_next++];
      return 1;
    }
    return Refill(byte);
  }

  // The errno of the last failed operation (ETIMEDOUT for a passed deadline); 0 when the last
  // receive found the connection closed by the peer, or nothing has failed.
  int LastError() const { return m_lastError; }

  // Returns a readable description of the last failure (name lookup errors included).
  std::string LastErrorText() const;

  // Returns the local end of the connection as an address literal ("[127.0.0.1]",
  // "[IPv6:::1]"), or empty when not connected.
  std::string LocalAddressLiteral() const;

  // Shuts down the sending direction of an established connection, then closes the socket.
  // Safe to call more than once.
  void Close();

 private:
  using Clock = std::chrono::steady_clock;

  int Refill(char& byte);
  // Waits until the socket is ready for events or the deadline passes; false with m_lastError set.
  bool Await(short events);
  // SendAll and Refill once TLS is on: the counts and results of theirs, failures recorded alike.
  std::size_t SendEncrypted(std::string_view data);
  int RefillEncrypted(char& byte);
  // Hands out the first of the count bytes just read into m_buffer and keeps the rest: returns 1.
  int TakeFirst(std::size_t count, char& byte);
  // Returns the system's text for one of its error numbers.
  static std::string SystemErrorText(int error);

  // The platform's error number for an operation on a connection that is not open.
  static const int kNotConnected;

  static constexpr std::size_t kBufferSize = 8192;
  int m_socket = -1;
  int m_lastError = 0;
  std::unique_ptr<TlsSession> m_tls;
  std::string m_tlsError;
  bool m_hasDeadline = false;
  Clock::time_point m_deadline{};
  bool m_hasCap = false;
  Clock::time_point m_cap{};
  std::string m_lookupError;
  std::size_t m_next = 0;
  std::size_t m_end = 0;
  char m_buffer[kBufferSize];
};

// Returns this host's fully qualified domain name (one that holds a dot), or empty when the host
// has none: its own name when that is qualified, else the canonical name that the resolver gives.
std::string FullyQualifiedHostName();

// Returns this host's name as the system knows it (qualified or not), or empty.
std::string LocalHostName();

}  // namespace zemra::net
