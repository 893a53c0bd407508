// A TCP socket on a free port of the loopback address, for tests that play the peer of a client:
// bound by the system (port 0, so parallel tests never race for a number) and closed with the object.
#pragma once

#include <sys/socket.h>

namespace zemra::test {

class LoopbackListener {
 public:
  // Binds 127.0.0.1 (AF_INET) or ::1 (AF_INET6) and listens unless `listening` is false (a port
  // held with nobody accepting, which refuses connections).
  explicit LoopbackListener(int family = AF_INET, bool listening = true);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Returns whether the socket is bound (and listening when asked to).
  bool Ok() const { return m_ok; }
  // Returns the port the system chose.
  int Port() const { return m_port; }
  // Accepts one connection, waiting at most `seconds`; returns its socket (the caller closes it)
  // with receive and send bounded by the same time, or -1.
  int Accept(int seconds) const;

 private:
  int m_socket = -1;
  int m_port = 0;
  bool m_ok = false;
};

}  // namespace zemra::test
