// The benchmark's SMTP sink. It parses just enough to answer: one reply per command line,
// 354 to DATA, then 250 once the data's closing "." line has arrived.
#include "bench/mail/sink_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace zemra::bench {

namespace {

bool SendText(int socket, SSL* ssl, const char* text) {
  const std::size_t length = std::strlen(text);
  if (ssl != nullptr) return SSL_write(ssl, text, static_cast<int>(length)) == static_cast<int>(length);
  return send(socket, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

long Receive(int socket, SSL* ssl, char* buffer, std::size_t size) {
  if (ssl != nullptr) return SSL_read(ssl, buffer, static_cast<int>(size));
  return recv(socket, buffer, size, 0);
}

}  // namespace

SinkServer::SinkServer(SSL_CTX* tls) : m_tls(tls) {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(m_listener, 64) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  m_port = ntohs(address.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

SinkServer::~SinkServer() {
  m_stopping = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_listener >= 0) close(m_listener);
}

void SinkServer::Serve() {
  while (!m_stopping) {
    pollfd entry{m_listener, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;  // wakes now and then to see whether to stop
    const int socket = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL* ssl = nullptr;
    if (m_tls != nullptr) {
      ssl = SSL_new(m_tls);
      SSL_set_fd(ssl, socket);
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        close(socket);
        continue;
      }
    }
    ServeConnection(socket, ssl);
    if (ssl != nullptr) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    close(socket);
  }
}

void SinkServer::ServeConnection(int socket, SSL* ssl) {
  if (!SendText(socket, ssl, "220 sink ready\r\n")) return;
  std::string pending;
  bool inData = false;
  char buffer[65536];
  for (;;) {
    const long count = Receive(socket, ssl, buffer, sizeof buffer);
    if (count <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (;;) {
      if (inData) {
        // The data may start with the closing line when the text was empty.
        const std::size_t end = pending.find("\r\n.\r\n", start >= 2 ? start - 2 : 0);
        if (end == std::string::npos) break;
        start = end + 5;
        inData = false;
        if (!SendText(socket, ssl, "250 ok\r\n")) return;
        ++m_accepted;
        continue;
      }
      const std::size_t lineEnd = pending.find("\r\n", start);
      if (lineEnd == std::string::npos) break;
      const bool isData = pending.compare(start, 4, "DATA") == 0;
      start = lineEnd + 2;
      if (!SendText(socket, ssl, isData ? "354 go\r\n" : "250 ok\r\n")) return;
      inData = isData;
    }
    // Keep the last bytes of unfinished data so a closing line split across reads is found.
    if (inData && start < pending.size() && pending.size() - start > 4) start = pending.size() - 4;
    pending.erase(0, start);
  }
}

}  // namespace zemra::bench
