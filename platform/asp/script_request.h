// The page's Request: QueryString, Form, Cookies, ServerVariables, TotalBytes and BinaryRead, and
// Request(name) looking through QueryString, Form, Cookies and ServerVariables in that order. The body
// is read once, either as the Form collection or by BinaryRead: whichever comes first excludes the
// other for the rest of the page, as on the original server. One member is the host's own:
// Request.IsSameOrigin() is true unless the browser says that another site's page sent the request
// (same_origin.h); a page that acts on a post refuses it when false.
#pragma once

#include <string>

#include "platform/asp/automation_object.h"
#include "platform/asp/memory_context.h"
#include "platform/asp/string_dictionary.h"
#include "platform/com/com_ptr.h"

namespace zemra::asp {

struct RequestParts {
  NamedTexts serverVariables;  // REQUEST_METHOD, CONTENT_TYPE, QUERY_STRING, HTTP_COOKIE, ...
  long totalBytes = 0;         // body length from Content-Length
  BodyReader body;             // reads the body as it arrives; 0 at its end, -1 on failure
  long maxFormBytes = 0;       // largest body the Form collection reads
  size_t maxFields = 10000;    // most fields that the Form and the QueryString collection each take
};

class ScriptRequest final : public AutomationObject<IRequest> {
 public:
  explicit ScriptRequest(RequestParts parts);
  ~ScriptRequest() override;

  STDMETHODIMP get_Item(BSTR name, IDispatch** out) override;
  STDMETHODIMP get_QueryString(IRequestDictionary** out) override;
  STDMETHODIMP get_Form(IRequestDictionary** out) override;
  STDMETHODIMP get_Body(IRequestDictionary** out) override { return get_Form(out); }
  STDMETHODIMP get_ServerVariables(IRequestDictionary** out) override;
  STDMETHODIMP get_ClientCertificate(IRequestDictionary** out) override;
  STDMETHODIMP get_Cookies(IRequestDictionary** out) override;
  STDMETHODIMP get_TotalBytes(LONG* total) override;
  STDMETHODIMP BinaryRead(VARIANT* count, VARIANT* result) override;

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  enum class BodyUse { kNone, kForm, kBinary };
  // Reads and parses the body into m_form the first time; a failure with text when BinaryRead came first.
  // Past maxFields fields the collection is refused, with this text.
  HRESULT LoadForm(CallFailure* failure);
  HRESULT QueryFailure(CallFailure* failure) const;
  std::string FieldLimitText(const char* what) const;
  HRESULT Give(StringDictionary* d, IRequestDictionary** out);

  RequestParts m_parts;
  BodyUse m_bodyUse = BodyUse::kNone;
  bool m_queryTooLarge = false;  // set before m_query is made: declared first
  bool m_formFailure = false;
  StringDictionary* m_query;
  StringDictionary* m_cookies;
  StringDictionary* m_variables;
  StringDictionary* m_empty;
  StringDictionary* m_form = nullptr;
};

}  // namespace zemra::asp
