// The MailComponent class (ProgID ZEMRA.MailComponent): the page hooks and SendMail over the mail core.
// The page hooks give the mail its deadline: a mail sent from a page ends with the page's time-out.
#pragma once

#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"
#include "frame/page_context.h"

namespace zemra::mail {

using zemra::com::InterfaceDesc;
using zemra::frame::ComponentIdentity;
using zemra::frame::PageContext;
using zemra::frame::kIMailComponentDesc;
using zemra::frame::kMailComponentIdentity;

// Passes the start and end of a page to one PageContext and offers SendMail beside them. Sending
// does not use the page state, so it does not depend on OnStartPage having run.
class CMailComponent : public IMailComponent {
 public:
  using Interface = IMailComponent;
  static const InterfaceDesc& Desc() { return kIMailComponentDesc; }
  static const ComponentIdentity& Identity() { return kMailComponentIdentity; }

  STDMETHODIMP OnStartPage(IUnknown* piUnk) override { return m_page.Start(piUnk); }
  STDMETHODIMP OnEndPage() override {
    m_page.End();
    return S_OK;
  }
  // Returns E_POINTER when MailStatus is null and S_OK otherwise; an exception while sending shows
  // only as 0 in MailStatus.
  STDMETHODIMP SendMail(BSTR GateWay, BSTR RecipientAddress, BSTR RecipientName, BSTR FromAddress, BSTR FromName,
                        BSTR Subject, BSTR MailText, BSTR Signature, BSTR CopyWrite, BSTR Attachment,
                        LONG* MailStatus) override;

 private:
  PageContext m_page;
};

}  // namespace zemra::mail
