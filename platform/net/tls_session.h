// TLS on a connected non-blocking socket, client side: the handshake with the server's certificate
// and name always verified, then encrypted reads and writes. Every wait goes through the caller's
// await function, so the caller's deadlines hold on the encrypted connection as on the plain one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zemra::net {

class TlsSession {
 public:
  // Waits until the socket is ready for the poll events given; false when the deadline has passed
  // or the wait failed.
  using Await = std::function<bool(short events)>;

  TlsSession();
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Returns true once the handshake on socket has completed and the server's certificate chains to
  // a trusted CA (those of caFile when it is not empty, else the system's) and names serverName (a
  // host name, or an IPv4 or IPv6 address). TLS 1.2 at least. Else false with the reason in error.
  bool Handshake(int socket, const std::string& serverName, const std::string& caFile, const Await& await,
                 std::string& error);

  // Reads what has arrived, up to size bytes: the count, 0 when the server has closed, -1 on
  // failure with the reason in error (a failed await leaves error empty).
  long Read(char* buffer, std::size_t size, const Await& await, std::string& error);

  // Writes all of data: the count written, which is less than size only after a failure.
  std::size_t Write(const char* data, std::size_t size, const Await& await, std::string& error);

  // Sends the closing alert if it can go at once; never waits.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace zemra::net
