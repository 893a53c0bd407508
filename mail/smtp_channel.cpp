// Line-level talk with the SMTP server. Bytes come from the connection's buffer, so a reply costs
// one receive call however many lines it has. One deadline covers the whole reply: a server that
// trickles bytes or continues a reply for ever is cut off by it or by the size limits.
#include "mail/smtp_channel.h"

#include <cerrno>

#include "mail/mail_settings.h"
#include "mail/smtp_reply.h"

namespace zemra::mail {

namespace {

// Reads one line into line, taking at most budget bytes from it. Returns false with the error
// number that stands for the failure (0 when the peer closed, EMSGSIZE past the budget).
bool ReceiveLine(net::TcpConnection& connection, std::size_t& budget, std::string& line, int& error) {
  line.clear();
  bool previousWasCr = false;
  for (;;) {
    if (budget == 0) {
      error = EMSGSIZE;
      return false;
    }
    char byte;
    if (connection.ReceiveByte(byte) != 1) {
      error = connection.LastError();
      return false;
    }
    --budget;
    line += byte;
    if (previousWasCr || byte == '\n') return true;
    previousWasCr = byte == '\r';
  }
}

}  // namespace

bool SendLine(net::TcpConnection& connection, std::string_view text, int timeoutSeconds) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line += "\r\n";
  connection.StartDeadline(timeoutSeconds);
  return connection.SendAll(line) == line.size();
}

bool ReceiveReply(net::TcpConnection& connection, int timeoutSeconds, std::string& last,
                  std::vector<std::string>* lines, int* failure) {
  connection.StartDeadline(timeoutSeconds);
  std::size_t budget = kMaxReplyBytes;
  int error = 0;
  for (std::size_t count = 1;; ++count) {
    if (count > kMaxReplyLines) error = EMSGSIZE;
    if (error != 0 || !ReceiveLine(connection, budget, last, error)) {
      last = NetworkFailureText(error);
      if (failure != nullptr) *failure = error;
      return false;
    }
    if (lines != nullptr) lines->push_back(last);
    if (!IsContinuationLine(last)) return true;
  }
}

}  // namespace zemra::mail
