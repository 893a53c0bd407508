// TLS through OpenSSL on a non-blocking socket: whenever OpenSSL wants to read or write more than the
// socket can take now, the caller's await function decides how long to wait.
#include "platform/net/tls_session.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cerrno>

namespace zemra::net {

// Runs one TLS client session over a socket that someone else opened and closes. Handshake must
// succeed before Read and Write can carry data; it builds the context, sets the certificate checks
// and then drives the connection. Handshake, Read and Write share one pattern: try the OpenSSL
// call, pass a non-success to AwaitRetry, and repeat while the wait succeeds. A failed wait leaves
// the error text empty, so TcpConnection keeps the error number that its own Await recorded.
struct TlsSession::State {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  ~State() {
    if (ssl != nullptr) SSL_free(ssl);
    if (context != nullptr) SSL_CTX_free(context);
  }
};

namespace {

// Returns the text of OpenSSL's oldest queued error (or fallback), and empties the queue.
std::string OpenSslError(const char* fallback) {
  const unsigned long code = ERR_get_error();
  // Leftover entries would make SSL_get_error misjudge a later call, since it also looks at this
  // thread's queue.
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

bool IsAddress(const std::string& name) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

// Handles a result of SSL_connect, SSL_read or SSL_write that is not a success: returns true when
// the call should be repeated after the wait it asked for, else false with error set.
bool AwaitRetry(SSL* ssl, int result, const TlsSession::Await& await, std::string& error) {
  // The wait follows what OpenSSL asks for, not the caller's operation: a read may have to wait
  // for writability and a write for incoming data.
  const int reason = SSL_get_error(ssl, result);
  if (reason == SSL_ERROR_WANT_READ) return await(POLLIN);
  if (reason == SSL_ERROR_WANT_WRITE) return await(POLLOUT);
  if (reason == SSL_ERROR_SYSCALL) {
    error = OpenSslError(errno != 0 ? "connection broken during TLS" : "connection closed during TLS");
  } else {
    error = OpenSslError("TLS failure");
  }
  return false;
}

}  // namespace

TlsSession::TlsSession() = default;

// Defined here because destroying m_state needs the complete State type.
TlsSession::~TlsSession() = default;

bool TlsSession::Handshake(int socket, const std::string& serverName, const std::string& caFile,
                           const Await& await, std::string& error) {
  ERR_clear_error();
  m_state = std::make_unique<State>();
  m_state->context = SSL_CTX_new(TLS_client_method());
  if (m_state->context == nullptr) {
    error = OpenSslError("cannot create a TLS context");
    return false;
  }
  SSL_CTX_set_min_proto_version(m_state->context, TLS1_2_VERSION);
  // With no callback, OpenSSL's own verdict stands: a bad chain or name makes SSL_connect fail.
  SSL_CTX_set_verify(m_state->context, SSL_VERIFY_PEER, nullptr);
  const bool trusted = caFile.empty() ? SSL_CTX_set_default_verify_paths(m_state->context) == 1
                                      : SSL_CTX_load_verify_locations(m_state->context, caFile.c_str(), nullptr) == 1;
  if (!trusted) {
    error = "cannot load the trusted certificates" + (caFile.empty() ? std::string() : " of " + caFile) + ": " +
            OpenSslError("unknown reason");
    return false;
  }
  m_state->ssl = SSL_new(m_state->context);
  if (m_state->ssl == nullptr || SSL_set_fd(m_state->ssl, socket) != 1) {
    error = OpenSslError("cannot create a TLS session");
    return false;
  }
  // The parameters belong to the SSL object and must not be freed here. They must be set before
  // SSL_connect, which applies them while verifying the chain.
  X509_VERIFY_PARAM* check = SSL_get0_param(m_state->ssl);
  if (IsAddress(serverName)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(check, serverName.c_str()) != 1) {
      error = "cannot check the certificate against " + serverName;
      return false;
    }
  } else {
    // A wildcard must fill a whole label: "*.example.org" can match, "w*.example.org" cannot.
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(m_state->ssl, serverName.c_str()) != 1 ||
        SSL_set_tlsext_host_name(m_state->ssl, serverName.c_str()) != 1) {
      error = "cannot check the certificate against " + serverName;
      return false;
    }
  }
  for (;;) {
    // AwaitRetry reads errno, so a value left by an earlier call must not reach it.
    errno = 0;
    const int result = SSL_connect(m_state->ssl);
    if (result == 1) break;
    if (!AwaitRetry(m_state->ssl, result, await, error)) {
      const long verified = SSL_get_verify_result(m_state->ssl);
      // The certificate's reason replaces the general TLS text. After a mere time-out the result
      // is normally still X509_V_OK, and error stays empty.
      if (verified != X509_V_OK) error = std::string("certificate refused: ") + X509_verify_cert_error_string(verified);
      return false;
    }
  }
  // The handshake cannot succeed without a verified certificate; this says so where it is decided.
  if (SSL_get_verify_result(m_state->ssl) != X509_V_OK) {
    error = "certificate refused";
    return false;
  }
  return true;
}

long TlsSession::Read(char* buffer, std::size_t size, const Await& await, std::string& error) {
  if (!m_state || m_state->ssl == nullptr) return -1;
  const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
  for (;;) {
    errno = 0;
    const int result = SSL_read(m_state->ssl, buffer, chunk);
    if (result > 0) return result;
    // Only the peer's TLS close notice counts as an orderly end; a connection cut without it gives
    // -1.
    if (SSL_get_error(m_state->ssl, result) == SSL_ERROR_ZERO_RETURN) return 0;
    if (!AwaitRetry(m_state->ssl, result, await, error)) return -1;
  }
}

std::size_t TlsSession::Write(const char* data, std::size_t size, const Await& await, std::string& error) {
  if (!m_state || m_state->ssl == nullptr) return 0;
  std::size_t written = 0;
  while (written < size) {
    const std::size_t left = size - written;
    // SSL_write takes an int length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const int chunk = left > 0x40000000 ? 0x40000000 : static_cast<int>(left);
    errno = 0;
    const int result = SSL_write(m_state->ssl, data + written, chunk);
    if (result > 0) {
      written += static_cast<std::size_t>(result);
      continue;
    }
    // written has not moved, so the repeat passes the same pointer and length, as OpenSSL requires
    // of a retried write.
    if (!AwaitRetry(m_state->ssl, result, await, error)) break;
  }
  return written;
}

void TlsSession::Close() {
  // Tries once to send the close notice and does not wait for the peer's. This needs the socket
  // still open, so TcpConnection calls it before closing that.
  if (m_state && m_state->ssl != nullptr) SSL_shutdown(m_state->ssl);
  m_state.reset();
}

}  // namespace zemra::net
