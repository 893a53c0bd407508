// TLS for a build that has no TLS library: every handshake fails with a clear reason, so a mail
// that asks for TLS is refused rather than sent in the clear.
#include "platform/net/tls_session.h"

namespace zemra::net {

struct TlsSession::State {};

TlsSession::TlsSession() = default;

TlsSession::~TlsSession() = default;

bool TlsSession::Handshake(int, const std::string&, const std::string&, const Await&, std::string& error) {
  error = "TLS is not available in this build";
  return false;
}

long TlsSession::Read(char*, std::size_t, const Await&, std::string&) { return -1; }

std::size_t TlsSession::Write(const char*, std::size_t, const Await&, std::string&) { return 0; }

void TlsSession::Close() {}

}  // namespace zemra::net
