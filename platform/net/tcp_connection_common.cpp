// The parts of the TCP client that do not depend on the socket interface: the deadline, the TLS
// upgrade and the encrypted reads and writes, the receive buffer and the failure text.
#include <cerrno>
#include <memory>

#include "platform/net/tcp_connection.h"
#include "platform/net/tls_session.h"

namespace zemra::net {

// Turns TLS on over a connected socket and keeps the deadline and receive-buffer state that the
// platform's own methods share. The TLS calls wait through Await, which reads m_hasDeadline and
// m_deadline, so one deadline bounds plain and encrypted traffic alike. A TLS failure that comes
// with a text is kept as EPROTO plus m_tlsError, which LastErrorText joins again.
TcpConnection::TcpConnection() = default;

// Defined here because destroying m_tls needs the complete TlsSession, which the class's header
// only declares.
TcpConnection::~TcpConnection() { Close(); }

bool TcpConnection::StartTls(const std::string& serverName, const std::string& caFile) {
  if (m_socket < 0) {
    m_lastError = kNotConnected;
    return false;
  }
  if (m_next < m_end) {
    m_lastError = EPROTO;
    m_tlsError = "the server sent data in the clear ahead of the TLS handshake";
    return false;
  }
  auto session = std::make_unique<TlsSession>();
  std::string error;
  if (!session->Handshake(m_socket, serverName, caFile, [this](short events) { return Await(events); }, error)) {
    // Without a text, m_lastError stays as it is, so a time-out recorded by Await survives. m_tls
    // is still null here.
    if (!error.empty()) {
      m_lastError = EPROTO;
      m_tlsError = "TLS handshake: " + error;
    }
    return false;
  }
  m_tls = std::move(session);
  return true;
}

void TcpConnection::StartDeadline(int timeoutSeconds) {
  m_hasDeadline = timeoutSeconds > 0;
  if (m_hasDeadline) m_deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  // With a cap 3 s away, timeouts of 10 and 0 both end at 3 s, while 2 stays at 2 s.
  if (m_hasCap && (!m_hasDeadline || m_cap < m_deadline)) {
    m_hasDeadline = true;
    m_deadline = m_cap;
  }
}

void TcpConnection::CapDeadlines(Clock::time_point latest) {
  m_hasCap = true;
  m_cap = latest;
  // Applies to the deadline already running too, and can only bring it forward.
  if (!m_hasDeadline || m_cap < m_deadline) {
    m_hasDeadline = true;
    m_deadline = m_cap;
  }
}

std::size_t TcpConnection::SendEncrypted(std::string_view data) {
  std::string error;
  const std::size_t sent =
      m_tls->Write(data.data(), data.size(), [this](short events) { return Await(events); }, error);
  if (!error.empty()) {
    m_lastError = EPROTO;
    m_tlsError = error;
  }
  return sent;
}

int TcpConnection::RefillEncrypted(char& byte) {
  // Decrypted bytes may wait inside the TLS layer while the socket is quiet: read first.
  std::string error;
  const long count = m_tls->Read(m_buffer, kBufferSize, [this](short events) { return Await(events); }, error);
  if (count > 0) return TakeFirst(static_cast<std::size_t>(count), byte);
  if (count == 0) {
    m_lastError = 0;
    return 0;
  }
  if (!error.empty()) {
    m_lastError = EPROTO;
    m_tlsError = error;
  }
  return -1;
}

int TcpConnection::TakeFirst(std::size_t count, char& byte) {
  // Needs count >= 1; with exactly 1, m_next equals m_end and the next ReceiveByte refills.
  m_next = 1;
  m_end = count;
  byte = m_buffer[0];
  return 1;
}

std::string TcpConnection::LastErrorText() const {
  // A lookup error wins until the next Connect clears it.
  if (!m_lookupError.empty()) return m_lookupError;
  // m_tlsError outlives its failure, so the EPROTO test keeps it from masking a later socket
  // error.
  if (m_lastError == EPROTO && !m_tlsError.empty()) return m_tlsError;
  if (m_lastError == 0) return "connection closed by peer";
  return SystemErrorText(m_lastError);
}

}  // namespace zemra::net
