// A read-only collection of named texts as the page sees Request.QueryString, Form, Cookies and
// ServerVariables: names without regard to case, a name may come more than once (its values are
// joined with ", " as one text), Count, Key(n) and Item(n) by position from 1.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/asp/automation_object.h"
#include "platform/asp/page_objects.h"

namespace zemra::asp {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

class StringDictionary final : public AutomationObject<IRequestDictionary> {
 public:
  explicit StringDictionary(NamedTexts entries);
  // The values of `name` joined with ", ", or nothing when absent.
  bool Find(const std::string& name, std::string* value) const;
  const NamedTexts& Entries() const { return m_entries; }

  STDMETHODIMP get_Item(VARIANT var, VARIANT* result) override;
  STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Count(int* count) override;
  STDMETHODIMP get_Key(VARIANT key, VARIANT* result) override;

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  std::vector<std::string> Names() const;  // distinct names in order of first appearance
  NamedTexts m_entries;
};

// Splits "a=1&b=%20x+y" into named texts, decoding %XX and + (as a form or query string is sent).
NamedTexts ParseUrlEncoded(const std::string& text);
// Splits a Cookie header "a=1; b=2" into named texts (values %-decoded).
NamedTexts ParseCookieHeader(const std::string& header);
// %XX encoding of every byte but letters, digits and "-_.~"; a blank becomes "+" when `plus`.
std::string UrlEncode(const std::string& text, bool plus);

}  // namespace zemra::asp
