// SendMail and the library's entry points.
#include "mail/mail_component.h"

#include "frame/class_factory.h"
#include "frame/error_info.h"
#include "frame/text.h"
#include "mail/mail_settings.h"
#include "mail/send_mail.h"

namespace zemra::mail {

using zemra::frame::FailureKind;
using zemra::frame::ToNarrow;

namespace {

// Not reaching the server, its TLS or its login is a connection failure; refusing the mail in the
// dialogue is the server's refusal; a mail refused before connecting is neither.
FailureKind KindOf(MailStep step) {
  switch (step) {
    case MailStep::kRefused:
    case MailStep::kSettings:
    case MailStep::kNone: return FailureKind::kOther;
    case MailStep::kConnect:
    case MailStep::kTlsHandshake:
    case MailStep::kGreeting:
    case MailStep::kStartTls:
    case MailStep::kAuth: return FailureKind::kCannotConnect;
    default: return FailureKind::kServerRefused;
  }
}

// The error information of a mail that did not go: the step that failed and what the server or
// the connection said (FailureReason), with the login's password masked.
void SetMailFailureInfo(const MailOutcome& outcome) {
  std::string password;
  if (!SmtpPassword(password)) password.clear();
  zemra::frame::SetFailureInfo(CMailComponent::Identity().versionIndependentProgId, FailureReason(outcome), "",
                               KindOf(outcome.failedStep), {&password});
}

}  // namespace

STDMETHODIMP CMailComponent::SendMail(BSTR GateWay, BSTR RecipientAddress, BSTR RecipientName, BSTR FromAddress,
                                      BSTR FromName, BSTR Subject, BSTR MailText, BSTR Signature, BSTR CopyWrite,
                                      BSTR Attachment, LONG* MailStatus) {
  if (MailStatus == nullptr) return E_POINTER;
  zemra::frame::ClearFailureInfo();
  try {
    // Inside a page the dialogue ends with the page's time-out: a blocked call could outlive it,
    // since the page's watchdog can stop the script but not a call in progress.
    const MailRequest request{ToNarrow(GateWay),     ToNarrow(RecipientAddress), ToNarrow(RecipientName),
                              ToNarrow(FromAddress), ToNarrow(FromName),         ToNarrow(Subject),
                              ToNarrow(MailText),    ToNarrow(Signature),        ToNarrow(CopyWrite),
                              ToNarrow(Attachment),  m_page.ScriptDeadline()};
    const MailOutcome outcome = mail::SendMail(request);
    *MailStatus = static_cast<LONG>(outcome.mailStatus);  // 0 or 1
    if (outcome.mailStatus != 1) SetMailFailureInfo(outcome);
  } catch (...) {
    *MailStatus = 0;
  }
  return S_OK;
}

}  // namespace zemra::mail

// The library's exports stay global: the system looks them up by these names.
ZEMRA_COMPONENT_ENTRY_POINTS(zemra::mail::CMailComponent)
