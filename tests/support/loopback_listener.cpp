// The loopback listener of the tests' scripted peers.
#include "tests/support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace zemra::test {

namespace {

// The limits hold for each single receive or send, not for a whole exchange. A limit of 0 seconds
// means no limit at all to the system.
void BoundTransfers(int socket, int seconds) {
  timeval limit{seconds, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

LoopbackListener::LoopbackListener(int family, bool listening) {
  m_socket = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zeroing the storage leaves the port at 0 in both address families, which makes bind choose a
  // free one.
  sockaddr_storage address{};
  socklen_t length;
  if (family == AF_INET6) {
    auto* six = reinterpret_cast<sockaddr_in6*>(&address);
    six->sin6_family = AF_INET6;
    six->sin6_addr = in6addr_loopback;
    length = sizeof *six;
  } else {
    auto* four = reinterpret_cast<sockaddr_in*>(&address);
    four->sin_family = AF_INET;
    four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *four;
  }
  // The steps stop at the first failure. getsockname comes last because it overwrites `address`
  // with the port bind chose; after a failure m_port stays 0.
  m_ok = m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
         (!listening || listen(m_socket, 4) == 0) &&
         getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (m_ok) {
    m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }
}

LoopbackListener::~LoopbackListener() {
  if (m_socket >= 0) close(m_socket);
}

int LoopbackListener::Accept(int seconds) const {
  if (!m_ok) return -1;
  pollfd entry{m_socket, POLLIN, 0};
  // A result of 0 is the time running out and a negative one an error; both give -1.
  if (poll(&entry, 1, seconds * 1000) <= 0) return -1;
  // The close-on-exec flag is not inherited from the listening socket, so it is asked for again to
  // keep the connection out of child programs.
  const int socket = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
  if (socket >= 0) BoundTransfers(socket, seconds);
  return socket;
}

}  // namespace zemra::test
