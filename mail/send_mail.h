// Sending one mail to one recipient through an SMTP server: one connection per call (plain, upgraded
// with STARTTLS, or TLS from the start, with an optional login), a fixed dialogue, the composed
// message, and a status that says whether the server took it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace zemra::mail {

// The texts of one call, narrow (UTF-8). recipientName is carried but used nowhere.
struct MailRequest {
  std::string gateWay, recipientAddress, recipientName, fromAddress, fromName, subject, mailText,
      signature, copyWrite, attachment;
  // The moment by which the caller must have its answer (a page's script time-out): the dialogue
  // ends by then as it ends by its own limit. Unset: only the settings' limits hold.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Where a call stopped: the step that was under way when it failed, kNone when the mail went.
enum class MailStep {
  kNone,
  kRefused,   // an unsafe address, or a CR or LF in the gateway, the subject, the sender name or the path
  kSettings,  // a security mode that is none of the known ones, a login without TLS or without the gateways
              // it is for, an unreadable password file
  kConnect,
  kTlsHandshake,
  kGreeting,
  kEhlo,
  kHelo,
  kStartTls,
  kAuth,
  kRset,
  kMailFrom,
  kRcptTo,
  kData,
  kMessage,
  kFinalReply
};

struct MailOutcome {
  long mailStatus;       // 1: the server accepted the message; 0: not sent or not accepted
  MailStep failedStep;   // kNone exactly when mailStatus is 1
  std::string lastReply; // last reply line read (or the network failure text), for diagnosis only
  // Why the step failed where no reply of the server tells it: the check or setting that refused the
  // mail, the connection's error (refused, name not found, time-out, closed), the TLS verification
  // error. Empty when the step failed on a reply (lastReply is then the reason) or the mail went.
  std::string errorText;
};

// Runs the whole dialogue and returns its outcome. Never throws; no connection outlives it.
MailOutcome SendMail(const MailRequest& request);

// Returns why the mail did not go, as one line of text that a caller can be shown: the step that
// failed, then the server's reply or the error text, e.g. "RCPT TO: the server answered: 550 no such
// user" or "connect to gateway: mail.example.org port 25: Connection refused". Control characters
// show as "?" and the reply is cut at kMaxReasonReplyBytes. Empty when the mail went. It never
// holds the password.
std::string FailureReason(const MailOutcome& outcome);

// Most bytes of the server's reply that a failure reason quotes.
constexpr std::size_t kMaxReasonReplyBytes = 512;

// Returns a short English name of the step, for messages to an operator.
const char* MailStepName(MailStep step);

}  // namespace zemra::mail
