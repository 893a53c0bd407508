// The SMTP dialogue of one mail. The connection is a local RAII object, so every way out of
// the dialogue (failure, success, exception) shuts it down and closes it; a dialogue that is still
// in step with the server ends with QUIT.
#include "mail/send_mail.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <vector>
#include <string_view>

#include "mail/data_text.h"
#include "mail/mail_settings.h"
#include "mail/message.h"
#include "mail/message_stamp.h"
#include "mail/mime_text.h"
#include "mail/smtp_channel.h"
#include "mail/smtp_reply.h"
#include "platform/net/tcp_connection.h"

namespace zemra::mail {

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
// commands or headers of its own. Returns why the request is refused, or null when it is not.
const char* RefusalOf(const MailRequest& request) {
  if (IsUnsafeAddress(request.fromAddress))
    return "the sender address holds a blank, an angle bracket or a control character";
  if (IsUnsafeAddress(request.recipientAddress))
    return "the recipient address holds a blank, an angle bracket or a control character";
  if (HasLineBreak(request.gateWay)) return "the gateway holds a line break";
  if (HasLineBreak(request.subject)) return "the subject holds a line break";
  if (HasLineBreak(request.fromName)) return "the sender name holds a line break";
  if (HasLineBreak(request.attachment)) return "the attachment path holds a line break";
  return nullptr;
}

bool IsOneOf(std::string_view code, std::initializer_list<std::string_view> accepted) {
  for (std::string_view one : accepted) {
    if (code == one) return true;
  }
  return false;
}

// Returns true when a line of an EHLO reply names keyword (and, when given, lists parameter after
// it), without regard to case: "250-AUTH LOGIN PLAIN" offers AUTH with PLAIN. The old form
// "AUTH=LOGIN" counts too.
bool Offers(const std::vector<std::string>& ehloLines, std::string_view keyword, std::string_view parameter = {}) {
  const auto upper = [](std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  for (std::size_t i = 1; i < ehloLines.size(); ++i) {  // the first line is the greeting
    std::string line = upper(ehloLines[i].size() > 4 ? ehloLines[i].substr(4) : std::string());
    for (char& c : line) {
      if (c == '=' || c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      if (end > at) words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    if (words.empty() || words[0] != keyword) continue;
    if (parameter.empty()) return true;
    for (std::size_t w = 1; w < words.size(); ++w) {
      if (words[w] == parameter) return true;
    }
  }
  return false;
}

class Dialogue {
 public:
  Dialogue(const MailRequest& request, MailOutcome& outcome) : m_request(request), m_outcome(outcome) {}

  void Run() {
    StartLimit();
    if (!ReadSecuritySettings()) return;
    m_outcome.failedStep = MailStep::kConnect;
    if (!m_connection.Connect(m_request.gateWay, SmtpPort(), m_timeout)) {
      m_outcome.lastReply = m_connection.LastErrorText();
      m_outcome.errorText = m_request.gateWay + " port " + std::to_string(SmtpPort()) + ": " +
                            ConnectionError(m_connection.LastError(), "no connection");
      return;
    }
    if (m_security == SmtpSecurity::kTls && !StartTls()) return;
    // A refused or missing greeting does not end the dialogue: some servers greet oddly and
    // still take the mail. A greeting that used up the dialogue's time does.
    m_outcome.failedStep = MailStep::kGreeting;
    int error = 0;
    m_healthy = ReceiveReply(m_connection, m_timeout, m_outcome.lastReply, nullptr, &error);
    if (!m_healthy && TimeIsUp()) {
      m_outcome.errorText = ConnectionError(error, "no greeting");
      return;
    }
    Converse();
    // A server that is still listening is told that the client is done; its answer changes nothing.
    if (m_healthy && SendLine(m_connection, "QUIT", m_timeout)) {
      std::string ignored;
      ReceiveReply(m_connection, QuitReplySeconds(), ignored);
    }
  }

 private:
  // Sets the bound of the whole dialogue: the settings' limit, or the caller's deadline when that
  // comes first. Every wait of the connection ends by it, whatever its own time-out.
  void StartLimit() {
    const int seconds = SmtpDialogueTimeoutSeconds();
    if (seconds > 0) {
      m_hasLimit = true;
      m_limit = Clock::now() + std::chrono::seconds(seconds);
      m_limitText = "the dialogue's time limit of " + std::to_string(seconds) + " s ran out";
    }
    if (m_request.deadline && (!m_hasLimit || *m_request.deadline < m_limit)) {
      m_hasLimit = true;
      m_limit = *m_request.deadline;
      m_limitText = "the caller's time limit (the page's script time-out) ran out";
    }
    if (m_hasLimit) m_connection.CapDeadlines(m_limit);
  }

  bool TimeIsUp() const { return m_hasLimit && Clock::now() >= m_limit; }

  // Returns the readable text of a failed wait, send or receive: which time limit ran out, the
  // close, the size limit, or the connection's own error text. waiting says what did not come.
  std::string ConnectionError(int error, const std::string& waiting) const {
    if (error == ETIMEDOUT) {
      if (TimeIsUp()) return m_limitText;
      return waiting + " within " + std::to_string(m_timeout) + " s (ZEMRA_SMTP_TIMEOUT)";
    }
    if (error == 0) return "the server closed the connection";
    if (error == EMSGSIZE)
      return "the reply passed " + std::to_string(kMaxReplyBytes / 1024) + " KiB or " +
             std::to_string(kMaxReplyLines) + " lines";
    return m_connection.LastErrorText();
  }

  // Returns false with the reason in the outcome when the settings forbid the mail: an unknown
  // security mode, or a login that would go over a connection that is not encrypted or to no
  // gateway in particular. A gateway that the settings do not name gets no login at all.
  bool ReadSecuritySettings() {
    m_outcome.failedStep = MailStep::kSettings;
    m_security = SmtpSecurityMode();
    if (m_security == SmtpSecurity::kInvalid) {
      m_outcome.errorText = "ZEMRA_SMTP_SECURITY is none of none, starttls and tls";
      return false;
    }
    m_user = SmtpUser();
    if (m_user.empty()) return true;
    if (m_security == SmtpSecurity::kNone) {
      m_outcome.errorText = "a login (ZEMRA_SMTP_USER) needs ZEMRA_SMTP_SECURITY starttls or tls";
      return false;
    }
    if (SmtpLoginGateways().empty()) {
      m_outcome.errorText = "a login (ZEMRA_SMTP_USER) needs ZEMRA_SMTP_GATEWAY to name the gateways it is for";
      return false;
    }
    if (!IsLoginGateway(m_request.gateWay)) {
      m_user.clear();
      return true;
    }
    if (!SmtpPassword(m_password)) {
      m_outcome.errorText = "ZEMRA_SMTP_PASSWORD_FILE cannot be read";
      return false;
    }
    return true;
  }

  // Returns true once the connection is encrypted and the server's certificate and name checked.
  bool StartTls() {
    m_outcome.failedStep = MailStep::kTlsHandshake;
    m_connection.StartDeadline(m_timeout);
    if (m_connection.StartTls(m_request.gateWay, SmtpCaFile())) return true;
    m_outcome.lastReply = m_connection.LastErrorText();
    m_outcome.errorText = ConnectionError(m_connection.LastError(), "no handshake");
    m_healthy = false;
    return false;
  }

  // EHLO, and what it makes possible: STARTTLS and EHLO again where asked, then the login.
  bool ExtendedHello() {
    std::vector<std::string> lines;
    if (!Command(MailStep::kEhlo, "EHLO " + HeloName(), {"250"}, &lines)) {
      // A server that refuses EHLO (a 5xx reply) may still take HELO, when nothing that needs an
      // extension is asked. Anything else leaves the stream in doubt.
      if (!m_healthy || ReplyCode(m_outcome.lastReply).substr(0, 1) != "5" || m_security == SmtpSecurity::kStartTls ||
          !m_user.empty())
        return false;
      return Command(MailStep::kHelo, "HELO " + HeloName(), {"250"});
    }
    if (m_security == SmtpSecurity::kStartTls) {
      if (!Offers(lines, "STARTTLS")) {
        m_outcome.failedStep = MailStep::kStartTls;
        m_outcome.errorText = "the server does not offer STARTTLS";
        return false;
      }
      if (!Command(MailStep::kStartTls, "STARTTLS", {"220"}) || !StartTls()) return false;
      lines.clear();
      if (!Command(MailStep::kEhlo, "EHLO " + HeloName(), {"250"}, &lines)) return false;
    }
    return m_user.empty() || Authenticate(lines);
  }

  // Logs in with AUTH PLAIN, or LOGIN when only that is offered. The credentials go only in the
  // commands; no outcome text ever holds them.
  bool Authenticate(const std::vector<std::string>& ehloLines) {
    const bool plain = Offers(ehloLines, "AUTH", "PLAIN");
    if (plain) {
      return Command(MailStep::kAuth, "AUTH PLAIN " + Base64Text(std::string(1, '\0') + m_user + '\0' + m_password),
                     {"235"});
    }
    if (Offers(ehloLines, "AUTH", "LOGIN")) {
      return Command(MailStep::kAuth, "AUTH LOGIN", {"334"}) &&
             Command(MailStep::kAuth, Base64Text(m_user), {"334"}) &&
             Command(MailStep::kAuth, Base64Text(m_password), {"235"});
    }
    m_outcome.failedStep = MailStep::kAuth;
    m_outcome.errorText = "the server offers neither AUTH PLAIN nor AUTH LOGIN";
    return false;
  }

  void Converse() {
    const bool extended = m_security != SmtpSecurity::kNone || !m_user.empty();
    if (extended ? !ExtendedHello() : !Command(MailStep::kHelo, "HELO " + HeloName(), {"250"})) return;
    if (!Command(MailStep::kRset, "RSET", {"250"}) ||
        !Command(MailStep::kMailFrom, "MAIL FROM:<" + m_request.fromAddress + ">", {"250"}) ||
        !Command(MailStep::kRcptTo, "RCPT TO:<" + m_request.recipientAddress + ">", {"250", "251"}) ||
        !Command(MailStep::kData, "DATA", {"354"})) {
      return;
    }
    m_outcome.failedStep = MailStep::kMessage;
    const std::string message = ToDataText(ComposeMessage(
        m_request.subject, m_request.fromName, m_request.fromAddress, m_request.recipientAddress,
        m_request.mailText, m_request.signature, m_request.copyWrite, m_request.attachment, NewMessageStamp()));
    if (!SendLine(m_connection, message, m_timeout) || !SendLine(m_connection, ".", m_timeout)) {
      m_outcome.lastReply = m_connection.LastErrorText();
      m_outcome.errorText = ConnectionError(m_connection.LastError(), "the message did not go out");
      m_healthy = false;
      return;
    }
    m_outcome.failedStep = MailStep::kFinalReply;
    int error = 0;
    m_healthy = ReceiveReply(m_connection, m_timeout, m_outcome.lastReply, nullptr, &error);
    if (!m_healthy) {
      m_outcome.errorText = ConnectionError(error, "no reply");
    } else if (ReplyCode(m_outcome.lastReply) == "250") {
      m_outcome.mailStatus = 1;
      m_outcome.failedStep = MailStep::kNone;
    }
  }

  // Returns true when the command went out and its reply carries an accepted code.
  // lines, when given, receives every line of the reply.
  bool Command(MailStep step, const std::string& line, std::initializer_list<std::string_view> accepted,
               std::vector<std::string>* lines = nullptr) {
    m_outcome.failedStep = step;
    m_outcome.errorText.clear();
    if (!SendLine(m_connection, line, m_timeout)) {
      m_outcome.lastReply = m_connection.LastErrorText();
      m_outcome.errorText = ConnectionError(m_connection.LastError(), "the command did not go out");
      m_healthy = false;
      return false;
    }
    int error = 0;
    m_healthy = ReceiveReply(m_connection, m_timeout, m_outcome.lastReply, lines, &error);
    if (!m_healthy) m_outcome.errorText = ConnectionError(error, "no reply");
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

  using Clock = std::chrono::steady_clock;

  const MailRequest& m_request;
  MailOutcome& m_outcome;
  const int m_timeout = SmtpTimeoutSeconds();
  // The end of the whole dialogue, and what to call it when it passes.
  bool m_hasLimit = false;
  Clock::time_point m_limit{};
  std::string m_limitText;
  SmtpSecurity m_security = SmtpSecurity::kNone;
  std::string m_user, m_password;
  // Whether the last send went out and the last reply came whole: only then is the stream still
  // in step with the server, and worth a QUIT.
  bool m_healthy = false;
  net::TcpConnection m_connection;
};

}  // namespace

MailOutcome SendMail(const MailRequest& request) {
  MailOutcome outcome{0, MailStep::kRefused, std::string(), std::string()};
  try {
    if (const char* refusal = RefusalOf(request)) {
      outcome.errorText = refusal;
      return outcome;
    }
    Dialogue(request, outcome).Run();
  } catch (...) {
    // Only memory can run out here; the mail counts as not sent.
    outcome.mailStatus = 0;
    if (outcome.failedStep == MailStep::kNone) outcome.failedStep = MailStep::kFinalReply;
    outcome.errorText = "out of memory";
  }
  return outcome;
}

std::string FailureReason(const MailOutcome& outcome) {
  if (outcome.mailStatus == 1) return std::string();
  const std::string step = std::string(MailStepName(outcome.failedStep)) + ": ";
  std::string reason;
  if (!outcome.errorText.empty()) {
    // The connection's own texts may name the step already ("TLS handshake: ...").
    const bool named = outcome.errorText.compare(0, step.size(), step) == 0;
    reason = named ? outcome.errorText : step + outcome.errorText;
  } else {
    std::string reply = outcome.lastReply;
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    if (reply.empty()) return step + "the server gave no reply";
    const bool cut = reply.size() > kMaxReasonReplyBytes;
    if (cut) {
      std::size_t end = kMaxReasonReplyBytes;
      while (end > 0 && (static_cast<unsigned char>(reply[end]) & 0xC0) == 0x80) --end;  // whole characters only
      reply.resize(end);
    }
    reason = step + "the server answered: " + reply + (cut ? "..." : "");
  }
  // What the server or the caller wrote reaches a terminal or a page: none of its control
  // characters does.
  for (char& c : reason) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return reason;
}

const char* MailStepName(MailStep step) {
  switch (step) {
    case MailStep::kNone: return "none";
    case MailStep::kRefused: return "check of the addresses and header texts";
    case MailStep::kSettings: return "check of the mail settings";
    case MailStep::kConnect: return "connect to gateway";
    case MailStep::kTlsHandshake: return "TLS handshake";
    case MailStep::kGreeting: return "greeting";
    case MailStep::kEhlo: return "EHLO";
    case MailStep::kHelo: return "HELO";
    case MailStep::kStartTls: return "STARTTLS";
    case MailStep::kAuth: return "AUTH";
    case MailStep::kRset: return "RSET";
    case MailStep::kMailFrom: return "MAIL FROM";
    case MailStep::kRcptTo: return "RCPT TO";
    case MailStep::kData: return "DATA";
    case MailStep::kMessage: return "sending the message";
    case MailStep::kFinalReply: return "reply to the message";
  }
  return "unknown";
}

}  // namespace zemra::mail
