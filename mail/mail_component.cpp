// SendMail and the library's entry points.
#include "mail/mail_component.h"

#include "frame/class_factory.h"
#include "frame/text.h"
#include "mail/send_mail.h"

namespace zemra::mail {

using zemra::frame::ToNarrow;

STDMETHODIMP CMailComponent::SendMail(BSTR GateWay, BSTR RecipientAddress, BSTR RecipientName, BSTR FromAddress,
                                      BSTR FromName, BSTR Subject, BSTR MailText, BSTR Signature, BSTR CopyWrite,
                                      BSTR Attachment, LONG* MailStatus) {
  if (MailStatus == nullptr) return E_POINTER;
  try {
    // Inside a page the dialogue ends with the page's time-out: a blocked call could outlive it,
    // since the page's watchdog can stop the script but not a call in progress.
    const MailRequest request{ToNarrow(GateWay),     ToNarrow(RecipientAddress), ToNarrow(RecipientName),
                              ToNarrow(FromAddress), ToNarrow(FromName),         ToNarrow(Subject),
                              ToNarrow(MailText),    ToNarrow(Signature),        ToNarrow(CopyWrite),
                              ToNarrow(Attachment),  m_page.ScriptDeadline()};
    *MailStatus = static_cast<LONG>(mail::SendMail(request).mailStatus);  // 0 or 1
  } catch (...) {
    *MailStatus = 0;
  }
  return S_OK;
}

}  // namespace zemra::mail

// The library's exports stay global: the system looks them up by these names.
ZEMRA_COMPONENT_ENTRY_POINTS(zemra::mail::CMailComponent)
