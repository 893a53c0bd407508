// Sending one mail to one recipient through an SMTP server: one connection per call (plain, upgraded
// with STARTTLS, or TLS from the start, with an optional login), a fixed dialogue, the composed
// message, and a status that says whether the server took it.
#pragma once

#include <string>

namespace zemra::mail {

// The texts of one call, narrow (UTF-8). recipientName is carried but used nowhere.
struct MailRequest {
  std::string gateWay, recipientAddress, recipientName, fromAddress, fromName, subject, mailText,
      signature, copyWrite, attachment;
};

// Where a call stopped: the step that was under way when it failed, kNone when the mail went.
enum class MailStep {
  kNone,
  kRefused,   // an unsafe address, or a CR or LF in the gateway, the subject, the sender name or the path
  kSettings,  // a security mode that is none of the known ones, a login without TLS, an unreadable password file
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
  std::string lastReply; // last reply line read (or the failure text), for diagnosis only
};

// Runs the whole dialogue and returns its outcome. Never throws; no connection outlives it.
MailOutcome SendMail(const MailRequest& request);

// Returns a short English name of the step, for messages to an operator.
const char* MailStepName(MailStep step);

}  // namespace zemra::mail
