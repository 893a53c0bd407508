// The SMTP dialogue of one mail. The connection is a local RAII object, so every way out of
// the dialogue (failure, success, exception) shuts it down and closes it; a dialogue that is still
// in step with the server ends with QUIT.
#include "mail/send_mail.h"

#include <initializer_list>
#include <string_view>

#include "mail/data_text.h"
#include "mail/mail_settings.h"
#include "mail/message.h"
#include "mail/message_stamp.h"
#include "mail/smtp_channel.h"
#include "mail/smtp_reply.h"
#include "platform/net/tcp_connection.h"

namespace {

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// An address goes between "<" and ">" of MAIL FROM and RCPT TO: an angle bracket, a blank or a
// control character in it would end the path early and add ESMTP parameters of the caller's own.
bool IsUnsafeAddress(const std::string& address) {
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ' ' || c == '<' || c == '>') return true;
  }
  return false;
}

// A CR or LF in any text that lands in a command or a header line would let the caller add
// commands or headers of its own.
bool RefusesRequest(const MailRequest& request) {
  if (IsUnsafeAddress(request.fromAddress) || IsUnsafeAddress(request.recipientAddress)) return true;
  for (const std::string* text : {&request.gateWay, &request.subject, &request.fromName, &request.attachment}) {
    if (HasLineBreak(*text)) return true;
  }
  return false;
}

bool IsOneOf(std::string_view code, std::initializer_list<std::string_view> accepted) {
  for (std::string_view one : accepted) {
    if (code == one) return true;
  }
  return false;
}

class Dialogue {
 public:
  Dialogue(const MailRequest& request, MailOutcome& outcome) : m_request(request), m_outcome(outcome) {}

  void Run() {
    m_outcome.failedStep = MailStep::kConnect;
    if (!m_connection.Connect(m_request.gateWay, SmtpPort(), m_timeout)) {
      m_outcome.lastReply = m_connection.LastErrorText();
      return;
    }
    // A refused or missing greeting does not end the dialogue: some servers greet oddly and
    // still take the mail.
    m_outcome.failedStep = MailStep::kGreeting;
    m_healthy = ReceiveReply(m_connection, m_timeout, m_outcome.lastReply);
    Converse();
    // A server that is still listening is told that the client is done; its answer changes nothing.
    if (m_healthy && SendLine(m_connection, "QUIT", m_timeout)) {
      std::string ignored;
      ReceiveReply(m_connection, QuitReplySeconds(), ignored);
    }
  }

 private:
  void Converse() {
    if (!Command(MailStep::kHelo, "HELO " + HeloName(), {"250"}) || !Command(MailStep::kRset, "RSET", {"250"}) ||
        !Command(MailStep::kMailFrom, "MAIL FROM: <" + m_request.fromAddress + ">", {"250"}) ||
        !Command(MailStep::kRcptTo, "RCPT TO: <" + m_request.recipientAddress + ">", {"250", "251"}) ||
        !Command(MailStep::kData, "DATA", {"354"})) {
      return;
    }
    m_outcome.failedStep = MailStep::kMessage;
    const std::string message = ToDataText(ComposeMessage(
        m_request.subject, m_request.fromName, m_request.fromAddress, m_request.recipientAddress,
        m_request.mailText, m_request.signature, m_request.copyWrite, m_request.attachment, NewMessageStamp()));
    if (!SendLine(m_connection, message, m_timeout) || !SendLine(m_connection, ".", m_timeout)) {
      m_outcome.lastReply = m_connection.LastErrorText();
      m_healthy = false;
      return;
    }
    m_outcome.failedStep = MailStep::kFinalReply;
    m_healthy = ReceiveReply(m_connection, m_timeout, m_outcome.lastReply);
    if (ReplyCode(m_outcome.lastReply) == "250") {
      m_outcome.mailStatus = 1;
      m_outcome.failedStep = MailStep::kNone;
    }
  }

  // Returns true when the command went out and its reply carries an accepted code.
  bool Command(MailStep step, const std::string& line, std::initializer_list<std::string_view> accepted) {
    m_outcome.failedStep = step;
    if (!SendLine(m_connection, line, m_timeout)) {
      m_outcome.lastReply = m_connection.LastErrorText();
      m_healthy = false;
      return false;
    }
    m_healthy = ReceiveReply(m_connection, m_timeout, m_outcome.lastReply);
    return IsOneOf(ReplyCode(m_outcome.lastReply), accepted);
  }

  // The name the client gives itself: the setting, else this host's qualified name, else the
  // address literal of the connection's own end. Never the gateway's name: servers take a client
  // that greets with their own name for a forger.
  std::string HeloName() const {
    std::string name = SmtpHeloName();
    if (name.empty()) name = MailQualifiedHostName();
    if (name.empty()) name = m_connection.LocalAddressLiteral();
    return name;
  }

  int QuitReplySeconds() const {
    return (m_timeout > 0 && m_timeout < kQuitReplySeconds) ? m_timeout : kQuitReplySeconds;
  }

  const MailRequest& m_request;
  MailOutcome& m_outcome;
  const int m_timeout = SmtpTimeoutSeconds();
  // Whether the last send went out and the last reply came whole: only then is the stream still
  // in step with the server, and worth a QUIT.
  bool m_healthy = false;
  TcpConnection m_connection;
};

}  // namespace

MailOutcome SendMail(const MailRequest& request) {
  MailOutcome outcome{0, MailStep::kRefused, std::string()};
  try {
    if (RefusesRequest(request)) return outcome;
    Dialogue(request, outcome).Run();
  } catch (...) {
    // Only memory can run out here; the mail counts as not sent.
    outcome.mailStatus = 0;
    if (outcome.failedStep == MailStep::kNone) outcome.failedStep = MailStep::kFinalReply;
  }
  return outcome;
}

const char* MailStepName(MailStep step) {
  switch (step) {
    case MailStep::kNone: return "none";
    case MailStep::kRefused: return "check of the addresses and header texts";
    case MailStep::kConnect: return "connect to gateway";
    case MailStep::kGreeting: return "greeting";
    case MailStep::kHelo: return "HELO";
    case MailStep::kRset: return "RSET";
    case MailStep::kMailFrom: return "MAIL FROM";
    case MailStep::kRcptTo: return "RCPT TO";
    case MailStep::kData: return "DATA";
    case MailStep::kMessage: return "sending the message";
    case MailStep::kFinalReply: return "reply to the message";
  }
  return "unknown";
}
