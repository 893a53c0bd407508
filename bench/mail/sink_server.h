// A fast SMTP sink for the benchmark: greets, answers every command at once, swallows the
// message data, and serves one connection after another on its own thread; in the clear, or with
// TLS from the first byte.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstddef>
#include <thread>

namespace zemra::bench {

class SinkServer {
 public:
  // Listens on a free port of 127.0.0.1 and starts serving; with TLS when tls is given (the server
  // context, kept by the caller for the server's life).
  explicit SinkServer(SSL_CTX* tls = nullptr);
  // Stops serving and joins the thread.
  ~SinkServer();
  // Returns the port, or 0 when the server could not listen.
  int Port() const { return m_port; }
  // Returns how many messages were answered with 250.
  long Accepted() const { return m_accepted.load(); }

 private:
  void Serve();
  void ServeConnection(int socket, SSL* ssl);

  SSL_CTX* m_tls = nullptr;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::atomic<long> m_accepted{0};
  std::thread m_thread;
};

}  // namespace zemra::bench
