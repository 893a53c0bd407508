// The page's Request.
#include "platform/asp/script_request.h"

#include <vector>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/asp/binary_read.h"
#include "platform/asp/same_origin.h"
#include "platform/com/utf.h"

namespace zemra::asp {

using zemra::com::CComVariant;

namespace {

// Request("name") arrives as kItem, since DISPID_VALUE is the default member; the others count up
// from 1, so kClientCertificate is 7.
enum : DISPID { kItem = DISPID_VALUE, kQueryString = 1, kForm, kServerVariables, kCookies, kTotalBytes, kBinaryRead,
                kClientCertificate };
// The host's own member, past the web server's: whether a form post came from a page of this site.
constexpr DISPID kIsSameOrigin = 100;

constexpr HRESULT kRequestFailure = E_FAIL;

// Names compare exactly, case included, and the first match wins. An absent variable and an empty
// one both read as "".
std::string Variable(const NamedTexts& list, const char* name) {
  for (const auto& [n, v] : list)
    if (n == name) return v;
  return "";
}

// The result gets a reference of its own, given back when its holder clears it; the caller keeps
// the one it had.
void PutObject(IDispatch* object, VARIANT* result) {
  VariantClear(result);
  object->AddRef();
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

// Request.QueryString("name") and the like: without arguments the collection, with them the
// collection's item, as a caller that binds late asks for it in one call.
HRESULT CollectionOrItem(IDispatch* collection, const CallArgs& args, VARIANT* result) {
  if (args.Count() == 0) {
    PutObject(collection, result);
    return S_OK;
  }
  // DISPPARAMS wants the last argument first: ("a", 2) becomes {2, "a"}. These are plain copies
  // that borrow what args holds, so they are not cleared here.
  std::vector<VARIANT> reversed(args.Count());
  for (size_t i = 0; i < args.Count(); ++i) reversed[args.Count() - 1 - i] = args[i];
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  VariantClear(result);
  return collection->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                            &params, result, nullptr, nullptr);
}

}  // namespace

// The initializers read m_parts, which is filled first, and not the moved-from parameter. The form
// is not touched here: the body stays unread until LoadForm or BinaryRead asks for it.
ScriptRequest::ScriptRequest(RequestParts parts)
    : AutomationObject(IID_IRequest, {{"Item", kItem, MemberKind::kProperty},
                                      {"QueryString", kQueryString, MemberKind::kProperty},
                                      {"Form", kForm, MemberKind::kProperty},
                                      {"ServerVariables", kServerVariables, MemberKind::kProperty},
                                      {"Cookies", kCookies, MemberKind::kProperty},
                                      {"ClientCertificate", kClientCertificate, MemberKind::kProperty},
                                      {"TotalBytes", kTotalBytes, MemberKind::kProperty},
                                      {"BinaryRead", kBinaryRead, MemberKind::kMethod},
                                      {"IsSameOrigin", kIsSameOrigin, MemberKind::kMethod}}),
      m_parts(std::move(parts)),
      m_query(StringDictionary::FromUrlEncoded(Variable(m_parts.serverVariables, "QUERY_STRING"), m_parts.maxFields,
                                               &m_queryTooLarge)),
      m_cookies(new StringDictionary(ParseCookieHeader(Variable(m_parts.serverVariables, "HTTP_COOKIE")))),
      m_variables(new StringDictionary(m_parts.serverVariables)),
      m_empty(new StringDictionary(NamedTexts{})) {}

// Gives up this object's references only; a collection that a script still holds lives on. m_form
// is null when the form was never loaded or was refused.
ScriptRequest::~ScriptRequest() {
  m_query->Release();
  m_cookies->Release();
  m_variables->Release();
  m_empty->Release();
  if (m_form != nullptr) m_form->Release();
}

// With the default limit and "form" this reads "the form has more than 10000 fields".
std::string ScriptRequest::FieldLimitText(const char* what) const {
  return std::string("the ") + what + " has more than " + std::to_string(m_parts.maxFields) + " fields";
}

// The flag is settled in the constructor, so the answer is the same for the whole page. Each use
// of m_query as a collection or for a lookup has to be preceded by this check or by one of the
// flag itself.
HRESULT ScriptRequest::QueryFailure(CallFailure* failure) const {
  if (!m_queryTooLarge) return S_OK;
  failure->text = FieldLimitText("query string");
  return kRequestFailure;
}

// Serves Form, get_Form and Request(name). The order of checks matters: a remembered refusal, then
// a form already parsed, then a body that BinaryRead has claimed. After S_OK m_form is not null,
// so callers use it unchecked; a body of another content type gives an empty collection, not a
// failure.
HRESULT ScriptRequest::LoadForm(CallFailure* failure) {
  if (m_formFailure) {
    failure->text = FieldLimitText("form");
    return kRequestFailure;
  }
  if (m_form != nullptr) return S_OK;
  if (m_bodyUse == BodyUse::kBinary) {
    failure->text = "Request.Form cannot be used after Request.BinaryRead";
    return kRequestFailure;
  }
  // Claimed before the type and size are looked at, so BinaryRead stays closed even when the body
  // turns out to be no form or too large.
  m_bodyUse = BodyUse::kForm;
  std::string body;
  const std::string type = Variable(m_parts.serverVariables, "CONTENT_TYPE");
  if (IsUrlEncodedForm(type) && m_parts.totalBytes > 0) {
    // Compared before the resize, so a large Content-Length alone cannot claim the memory. A later
    // call gets here again and is refused with the same text.
    if (m_parts.totalBytes > m_parts.maxFormBytes) {
      failure->text = "the form is larger than " + std::to_string(m_parts.maxFormBytes) + " bytes";
      return kRequestFailure;
    }
    body.resize(static_cast<size_t>(m_parts.totalBytes));
    long got = 0;
    // The reader may give less than asked. With 1000 bytes due and 600 from the first call, the
    // second asks for 400 at offset 600.
    while (got < m_parts.totalBytes && m_parts.body) {
      long n = m_parts.body(reinterpret_cast<BYTE*>(&body[static_cast<size_t>(got)]), m_parts.totalBytes - got);
      if (n <= 0) break;
      got += n;
    }
    // Cuts off the zero bytes that the first resize left where nothing arrived, which would
    // otherwise be parsed as part of the last field.
    body.resize(static_cast<size_t>(got));
  }
  bool tooMany = false;
  m_form = StringDictionary::FromUrlEncoded(IsUrlEncodedForm(type) ? std::move(body) : std::string(), m_parts.maxFields, &tooMany);
  if (tooMany) {
    // What was read goes at once; the page gets the refusal however often it asks.
    m_form->Release();
    // Null keeps the destructor from releasing it again, and the flag stops the next call at the
    // top, before it would read a body that is already used up.
    m_form = nullptr;
    m_formFailure = true;
    failure->text = FieldLimitText("form");
    return kRequestFailure;
  }
  return S_OK;
}

// The caller gets its own reference and must release it.
HRESULT ScriptRequest::Give(StringDictionary* d, IRequestDictionary** out) {
  if (out == nullptr) return E_POINTER;
  d->AddRef();
  *out = d;
  return S_OK;
}

// All members are read-only, so a put is turned away before the id matters. Refusals with a reason
// fill in failure->text; wrong arguments come back as plain DISP_E codes.
HRESULT ScriptRequest::Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) {
  if (put) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    // The first collection that has the name hides the later ones: with a=1 in the query string
    // and a=2 in the form, Request("a") is 1 and the body stays unread. Any name not in the query
    // string loads the form, and so closes BinaryRead, even if a cookie answers in the end.
    case kItem: {
      if (args.Count() == 0) return DISP_E_BADPARAMCOUNT;
      std::string name;
      if (!args.Text(0, &name)) return DISP_E_TYPEMISMATCH;
      std::string value;
      if (FAILED(QueryFailure(failure))) return kRequestFailure;
      if (m_query->Find(name, &value)) return TextResult(value, result);
      // LoadForm would refuse as well, but its text speaks of Request.Form, which the page did not
      // call.
      if (m_bodyUse == BodyUse::kBinary) {
        failure->text = "Request(name) cannot look through the form after Request.BinaryRead";
        return kRequestFailure;
      }
      HRESULT hr = LoadForm(failure);
      if (FAILED(hr)) return hr;
      if (m_form->Find(name, &value) || m_cookies->Find(name, &value) || m_variables->Find(name, &value))
        return TextResult(value, result);
      // A name found nowhere is no error; result is left as it came.
      return S_OK;
    }
    case kQueryString:
      if (FAILED(QueryFailure(failure))) return kRequestFailure;
      return CollectionOrItem(m_query, args, result);
    case kForm: {
      HRESULT hr = LoadForm(failure);
      if (FAILED(hr)) return hr;
      return CollectionOrItem(m_form, args, result);
    }
    case kServerVariables: return CollectionOrItem(m_variables, args, result);
    case kCookies: return CollectionOrItem(m_cookies, args, result);
    case kClientCertificate: PutObject(m_empty, result); return S_OK;
    case kTotalBytes:
      VariantClear(result);
      result->vt = VT_I4;
      result->lVal = static_cast<LONG>(m_parts.totalBytes);  // the page host takes no body of 2 GiB or more
      return S_OK;
    case kBinaryRead: {
      long want = 0;
      if (args.Count() != 1 || !args.Number(0, &want)) return DISP_E_TYPEMISMATCH;
      CComVariant count(static_cast<LONG>(want));  // Number() reads a LONG
      // BinaryRead makes the same check but has no failure to put a text into, so the script's
      // reason is given here.
      if (m_bodyUse == BodyUse::kForm) {
        failure->text = "Request.BinaryRead cannot be used after Request.Form";
        return kRequestFailure;
      }
      return BinaryRead(&count, result);
    }
    // A header that the request lacks reads as "". So Referer decides when Origin is missing, the
    // answer is true when both are, and false when one is there but Host is not.
    case kIsSameOrigin: {
      if (args.Count() != 0) return DISP_E_BADPARAMCOUNT;
      const NamedTexts& v = m_parts.serverVariables;
      VariantClear(result);
      result->vt = VT_BOOL;
      result->boolVal = IsSameOrigin(Variable(v, "HTTP_ORIGIN"), Variable(v, "HTTP_REFERER"), Variable(v, "HTTP_HOST"))
                            ? VARIANT_TRUE
                            : VARIANT_FALSE;
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

STDMETHODIMP ScriptRequest::get_Item(BSTR, IDispatch**) { return E_NOTIMPL; }
STDMETHODIMP ScriptRequest::get_QueryString(IRequestDictionary** out) {
  return m_queryTooLarge ? kRequestFailure : Give(m_query, out);
}
// The refusal's text is dropped, as this signature has no place for it. The form loaded here is
// the one that late-bound calls see.
STDMETHODIMP ScriptRequest::get_Form(IRequestDictionary** out) {
  CallFailure failure;
  HRESULT hr = LoadForm(&failure);
  return FAILED(hr) ? hr : Give(m_form, out);
}
STDMETHODIMP ScriptRequest::get_ServerVariables(IRequestDictionary** out) { return Give(m_variables, out); }
STDMETHODIMP ScriptRequest::get_ClientCertificate(IRequestDictionary** out) { return Give(m_empty, out); }
STDMETHODIMP ScriptRequest::get_Cookies(IRequestDictionary** out) { return Give(m_cookies, out); }

STDMETHODIMP ScriptRequest::get_TotalBytes(LONG* total) {
  if (total == nullptr) return E_POINTER;
  *total = static_cast<LONG>(m_parts.totalBytes);  // the page host refuses bodies of 2^31 bytes or more
  return S_OK;
}

STDMETHODIMP ScriptRequest::BinaryRead(VARIANT* count, VARIANT* result) {
  if (count == nullptr || result == nullptr) return E_POINTER;
  if (m_bodyUse == BodyUse::kForm) return kRequestFailure;
  // Further BinaryRead calls pass the check above and go on from where the reader stands; from
  // here on LoadForm refuses.
  m_bodyUse = BodyUse::kBinary;
  CComVariant asked;
  if (FAILED(VariantChangeType(&asked, count, 0, VT_I4)) || asked.lVal < 0) return E_INVALIDARG;
  // Never more room than the body can fill.
  const long want = std::min<long>(asked.lVal, m_parts.totalBytes);
  VariantInit(result);
  // want lies between 0 and totalBytes: 500 asked of a body of 200 makes an array of 200.
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(want));
  if (sa == nullptr) return E_OUTOFMEMORY;
  long got = 0;
  while (got < want && m_parts.body) {
    long n = m_parts.body(static_cast<BYTE*>(sa->pvData) + got, want - got);
    // Unlike the body's end, a failed read gives no partial result, and the array has to be
    // destroyed here because nobody else has it yet.
    if (n < 0) {
      SafeArrayDestroy(sa);
      return E_FAIL;
    }
    if (n == 0) break;
    got += n;
  }
  // got is below want when the body ended early, so the true count goes along with the array.
  return GiveBytesRead(sa, got, count, result);
}

}  // namespace zemra::asp
