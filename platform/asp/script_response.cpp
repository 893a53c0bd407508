// The page's Response and its cookies.
#include "platform/asp/script_response.h"

#include <cctype>
#include <map>

#include "platform/asp/string_dictionary.h"
#include "platform/com/utf.h"

namespace zemra::asp {

namespace {

// The numbers start at 1, leaving out DISPID_VALUE: Response has no default member. They tie the
// name table in the constructor to the switch in Call.
enum : DISPID { kWrite = 1, kBinaryWrite, kWriteBlock, kContentType, kCharset, kStatus, kAddHeader, kRedirect,
                kCookies, kBuffer, kClear, kFlush, kEnd, kIsClientConnected };

constexpr HRESULT kResponseFailure = E_FAIL;

// Header names are tokens; values hold no line break, so nothing a page passes can add a header.
bool IsToken(const std::string& s) {
  if (s.empty()) return false;
  // unsigned char because isalnum is undefined for negative values, which bytes from 0x80 up would
  // be where char is signed.
  for (unsigned char c : s)
    if (!(std::isalnum(c) || std::string("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string::npos))
      return false;
  return true;
}
bool IsHeaderValue(const std::string& s) {
  // Refuses the control bytes below 0x20 except tab, CR and LF among them. Taken as signed, the
  // bytes of non-ASCII UTF-8 text would be negative and be refused too.
  for (unsigned char c : s)
    if (c < 0x20 && c != '\t') return false;
  return true;
}
// Cookie attribute values: no separator of their own either.
bool IsAttribute(const std::string& s) { return IsHeaderValue(s) && s.find(';') == std::string::npos; }

}  // namespace

// One cookie of Response.Cookies: its value (the default member) and attributes.
class ResponseCookie final : public AutomationObject<IDispatch> {
 public:
  // The numbers 1 to 5 are matched by the cases in Call below; change both together.
  explicit ResponseCookie(std::string name)
      : AutomationObject(IID_IDispatch, {{"Item", DISPID_VALUE, MemberKind::kProperty},
                                         {"Expires", 1, MemberKind::kProperty},
                                         {"Domain", 2, MemberKind::kProperty},
                                         {"Path", 3, MemberKind::kProperty},
                                         {"Secure", 4, MemberKind::kProperty},
                                         {"HttpOnly", 5, MemberKind::kProperty}}),
        m_name(std::move(name)) {}
  // A cookie "sid" with value "x1" and Secure set gives "sid=x1; Path=/; Secure". Path is written
  // even when the page set none, since a browser would otherwise derive one from the address of
  // the page.
  std::string SetCookie() const {
    std::string s = m_name + "=" + UrlEncode(m_value, false);
    if (!m_expires.empty()) s += "; Expires=" + m_expires;
    if (!m_domain.empty()) s += "; Domain=" + m_domain;
    s += "; Path=" + (m_path.empty() ? std::string("/") : m_path);
    if (m_secure) s += "; Secure";
    if (m_httpOnly) s += "; HttpOnly";
    return s;
  }
  // Must be set before the first put, which calls it without a test; ResponseCookies::Find does so
  // as it makes the cookie.
  std::function<HRESULT(CallFailure*)> checkOpen;

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override {
    // The switch sets exactly one of the two pointers or returns, so further down a null text
    // means that flag is valid.
    std::string* text = nullptr;
    bool* flag = nullptr;
    switch (id) {
      case DISPID_VALUE: text = &m_value; break;
      case 1: text = &m_expires; break;
      case 2: text = &m_domain; break;
      case 3: text = &m_path; break;
      case 4: flag = &m_secure; break;
      case 5: flag = &m_httpOnly; break;
      default: return DISP_E_MEMBERNOTFOUND;
    }
    if (!put) {
      if (text != nullptr) return TextResult(*text, result);
      VariantClear(result);
      result->vt = VT_BOOL;
      result->boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    // Only puts ask this: a page can still read a cookie back after the headers are sent.
    if (HRESULT hr = checkOpen(failure); FAILED(hr)) return hr;
    if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
    if (flag != nullptr) return args.Truth(0, flag) ? S_OK : DISP_E_TYPEMISMATCH;
    std::string value;
    if (!args.Text(0, &value)) return DISP_E_TYPEMISMATCH;
    // The value itself is exempt because SetCookie URL-encodes it, while attributes go into the
    // header as they stand.
    if (id != DISPID_VALUE && !IsAttribute(value)) {
      failure->text = "a cookie attribute may hold no line break or \";\"";
      return E_INVALIDARG;
    }
    *text = value;
    return S_OK;
  }

 private:
  std::string m_name, m_value, m_expires, m_domain, m_path;
  bool m_secure = false, m_httpOnly = false;
};

// Response.Cookies: Cookies("name") gives the cookie (made on first use), Cookies["name"] = v sets its value.
class ResponseCookies final : public AutomationObject<IDispatch> {
 public:
  ResponseCookies() : AutomationObject(IID_IDispatch, {{"Item", DISPID_VALUE, MemberKind::kProperty}}) {}
  // Gives back the one reference that the list holds for each cookie; a script that kept a cookie
  // object still has its own.
  ~ResponseCookies() override {
    for (auto& c : m_cookies) c.second->Release();
  }
  // One header value for each cookie, in the order in which the page first used the names.
  std::vector<std::string> SetCookies() const {
    std::vector<std::string> out;
    for (const auto& c : m_cookies) out.push_back(c.second->SetCookie());
    return out;
  }
  // Find copies this into each new cookie, so it has to be set before the first one is made;
  // setting it later would not reach the cookies that exist.
  std::function<HRESULT(CallFailure*)> checkOpen;

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override {
    if (id != DISPID_VALUE || args.Count() < 1) return DISP_E_BADPARAMCOUNT;
    std::string name;
    if (!args.Text(0, &name)) return DISP_E_TYPEMISMATCH;
    // The name goes into the header unencoded, in front of the "=", so it may hold no separator or
    // blank.
    if (!IsToken(name)) {
      failure->text = "\"" + name + "\" is no cookie name";
      return E_INVALIDARG;
    }
    ResponseCookie* cookie = Find(name);
    if (put) {
      if (args.Count() != 2) return DISP_E_BADPARAMCOUNT;
      // A property put has to pass its value as the argument named DISPID_PROPERTYPUT. The cookie
      // then sees a put with one argument and checks for itself whether the headers are still
      // open.
      DISPID named = DISPID_PROPERTYPUT;
      VARIANT value = args[1];
      DISPPARAMS params{&value, &named, 1, 1};
      return cookie->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }
    VariantClear(result);
    // This reference belongs to the script; the list keeps its own.
    cookie->AddRef();
    result->vt = VT_DISPATCH;
    result->pdispVal = cookie;
    return S_OK;
  }

 private:
  // Compares with case, so "a" and "A" are two cookies. The pointer returned is borrowed from the
  // list: a caller that passes it on must add a reference.
  ResponseCookie* Find(const std::string& name) {
    for (auto& c : m_cookies)
      if (c.first == name) return c.second;
    auto* cookie = new ResponseCookie(name);
    cookie->checkOpen = checkOpen;
    m_cookies.emplace_back(name, cookie);
    return cookie;
  }
  std::vector<std::pair<std::string, ResponseCookie*>> m_cookies;
};

// onEnd may be empty; Redirect and End test it before the call.
ScriptResponse::ScriptResponse(std::function<void()> onEnd)
    : ResponseSlots(IID_IResponse, {{"Write", kWrite, MemberKind::kMethod},
                                    {"BinaryWrite", kBinaryWrite, MemberKind::kMethod},
                                    {"WriteBlock", kWriteBlock, MemberKind::kMethod},
                                    {"ContentType", kContentType, MemberKind::kProperty},
                                    {"Charset", kCharset, MemberKind::kProperty},
                                    {"Status", kStatus, MemberKind::kProperty},
                                    {"AddHeader", kAddHeader, MemberKind::kMethod},
                                    {"Redirect", kRedirect, MemberKind::kMethod},
                                    {"Cookies", kCookies, MemberKind::kProperty},
                                    {"Buffer", kBuffer, MemberKind::kProperty},
                                    {"Clear", kClear, MemberKind::kMethod},
                                    {"Flush", kFlush, MemberKind::kMethod},
                                    {"End", kEnd, MemberKind::kMethod},
                                    {"IsClientConnected", kIsClientConnected, MemberKind::kProperty}}),
      m_onEnd(std::move(onEnd)),
      m_cookies(new ResponseCookies) {
  // Cookies travel as headers, so a put on one must fail once those are sent. This stands in the
  // constructor because cookies copy the check when they are made.
  m_cookies->checkOpen = [this](CallFailure* f) { return CheckHeadersOpen(f); };
}

ScriptResponse::~ScriptResponse() { m_cookies->Release(); }

// Every change to status, type, charset, headers or cookies passes through here. Flush closes the
// headers, and so does the first write of an unbuffered response.
HRESULT ScriptResponse::CheckHeadersOpen(CallFailure* failure) const {
  if (!m_headersSent) return S_OK;
  failure->text = "the HTTP headers are sent already";
  return kResponseFailure;
}

// Has to follow each append to the body. m_flushed marks how much of it counts as sent and can no
// longer be taken back. Unbuffered, the mark moves to the end at once; buffered, it waits for
// Flush.
void ScriptResponse::Wrote() {
  if (!m_buffer) {
    m_headersSent = true;
    m_flushed = m_output.body.size();
  }
}

// Works on a copy, so m_output stays as it is. The host's cookies come first, then the page's.
ResponseOutput ScriptResponse::TakeOutput() {
  ResponseOutput out = m_output;
  out.setCookies = m_hostCookies;
  for (const std::string& c : m_cookies->SetCookies()) out.setCookies.push_back(c);
  return out;
}

// Once m_ended is set, the three write members drop valid output and still return S_OK, so a
// script that runs on a little does not fail. In the setters the checks come before the first
// assignment, so a refused value leaves the old one in place.
HRESULT ScriptResponse::Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) {
  std::string text;
  switch (id) {
    case kWrite:
      if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
      if (m_ended) return S_OK;
      if (!args.Text(0, &text)) return DISP_E_TYPEMISMATCH;
      m_output.body += text;
      Wrote();
      return S_OK;
    case kBinaryWrite: {
      if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
      const VARIANT& v = args[0];
      // Takes exactly a byte array held by value; an array of VARIANTs or one passed by reference
      // has another vt and is refused.
      if (v.vt != (VT_ARRAY | VT_UI1)) return DISP_E_TYPEMISMATCH;
      if (m_ended) return S_OK;
      // An array without data adds nothing, yet still counts as a write below. Elements are single
      // bytes, so their count is the length, and zero bytes are kept.
      if (v.parray != nullptr && v.parray->pvData != nullptr)
        m_output.body.append(static_cast<const char*>(v.parray->pvData), v.parray->rgsabound[0].cElements);
      Wrote();
      return S_OK;
    }
    case kWriteBlock: {
      long n = 0;
      // Blocks count from 0: with three of them 0 to 2 pass, while 3 and -1 are refused, as is any
      // number when no blocks were given.
      if (!args.Number(0, &n) || m_blocks == nullptr || n < 0 || n >= static_cast<long>(m_blocks->size()))
        return DISP_E_BADINDEX;
      if (m_ended) return S_OK;
      m_output.body += (*m_blocks)[static_cast<size_t>(n)];
      Wrote();
      return S_OK;
    }
    case kContentType:
    case kCharset: {
      std::string& field = id == kContentType ? m_output.contentType : m_output.charset;
      if (!put) return TextResult(field, result);
      if (HRESULT hr = CheckHeadersOpen(failure); FAILED(hr)) return hr;
      if (!args.Text(0, &text)) return DISP_E_TYPEMISMATCH;
      // A ";" would begin another parameter of the Content-Type header.
      if (!IsHeaderValue(text) || text.find(';') != std::string::npos) {
        failure->text = "a content type or charset may hold no line break or \";\"";
        return E_INVALIDARG;
      }
      field = text;
      return S_OK;
    }
    case kStatus: {
      if (!put) return TextResult(std::to_string(m_output.status) + " " + m_output.reason, result);
      if (HRESULT hr = CheckHeadersOpen(failure); FAILED(hr)) return hr;
      if (!args.Text(0, &text)) return DISP_E_TYPEMISMATCH;
      // "404 Not Found": three digits, a blank, and a reason without line breaks.
      if (text.size() < 3 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
          !std::isdigit(static_cast<unsigned char>(text[1])) || !std::isdigit(static_cast<unsigned char>(text[2])) ||
          (text.size() > 3 && text[3] != ' ') || !IsHeaderValue(text) || text[0] < '1' || text[0] > '5') {
        failure->text = "Response.Status takes a status such as \"404 Not Found\"";
        return E_INVALIDARG;
      }
      // The checks above leave 100 to 599, so stoi cannot throw. "404 Not Found" gives 404 and,
      // from position 4, "Not Found"; a bare "404" gives an empty reason.
      m_output.status = std::stoi(text.substr(0, 3));
      m_output.reason = text.size() > 4 ? text.substr(4) : "";
      return S_OK;
    }
    case kAddHeader: {
      std::string value;
      if (args.Count() != 2) return DISP_E_BADPARAMCOUNT;
      if (!args.Text(0, &text) || !args.Text(1, &value)) return DISP_E_TYPEMISMATCH;
      if (HRESULT hr = CheckHeadersOpen(failure); FAILED(hr)) return hr;
      if (!IsToken(text) || !IsHeaderValue(value)) {
        failure->text = "a header name is a token and its value holds no line break";
        return E_INVALIDARG;
      }
      // Added, not replaced: the same name given twice stays in the list twice.
      m_output.headers.emplace_back(text, value);
      return S_OK;
    }
    case kRedirect: {
      if (args.Count() != 1 || !args.Text(0, &text)) return DISP_E_TYPEMISMATCH;
      if (HRESULT hr = CheckHeadersOpen(failure); FAILED(hr)) return hr;
      if (!IsHeaderValue(text) || text.empty()) {
        failure->text = "Response.Redirect takes an address without line breaks";
        return E_INVALIDARG;
      }
      m_output.status = 302;
      m_output.reason = "Object Moved";
      m_output.headers.emplace_back("Location", text);
      // m_flushed moves only together with m_headersSent, and the headers are still open here, so
      // the whole body written so far goes.
      m_output.body.resize(m_flushed);
      // Set before the callback, so the response is complete and closed to further output whatever
      // m_onEnd does.
      m_ended = true;
      if (m_onEnd) m_onEnd();
      return S_OK;
    }
    case kCookies: {
      if (args.Count() == 0) {
        if (put) return DISP_E_MEMBERNOTFOUND;
        VariantClear(result);
        m_cookies->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = m_cookies;
        return S_OK;
      }
      // Cookies("name") and Cookies("name") = value in one call, as VBScript makes them: the
      // collection answers.
      std::vector<VARIANT> reversed(args.Count());
      // Cookies("a") = "v" comes in as ("a", "v") and goes on as {"v", "a"}. That puts the value
      // first, where DISPPARAMS expects the named argument of a put.
      for (size_t i = 0; i < args.Count(); ++i) reversed[args.Count() - 1 - i] = args[i];
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS params = {reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()), put ? 1u : 0u};
      if (!put) VariantClear(result);
      return m_cookies->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                               put ? DISPATCH_PROPERTYPUT : DISPATCH_PROPERTYGET | DISPATCH_METHOD, &params,
                               put ? nullptr : result, nullptr, nullptr);
    }
    case kBuffer:
      if (!put) {
        VariantClear(result);
        result->vt = VT_BOOL;
        result->boolVal = m_buffer ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      } else {
        bool on = true;
        if (!args.Truth(0, &on)) return DISP_E_TYPEMISMATCH;
        // Only output not yet flushed blocks the change: with 15 bytes written and 10 flushed it
        // is refused, with all 15 flushed it passes. Setting the value it already has always
        // passes.
        if (on != m_buffer && m_output.body.size() > m_flushed) {
          failure->text = "Response.Buffer cannot change after output was written";
          return kResponseFailure;
        }
        m_buffer = on;
        return S_OK;
      }
    case kClear:
      if (!m_buffer) {
        failure->text = "Response.Clear needs a buffered response";
        return kResponseFailure;
      }
      // Goes back to the mark, not to nothing: 100 bytes flushed and 50 more written leave 100.
      // Status, headers and cookies stay.
      m_output.body.resize(m_flushed);
      return S_OK;
    // Moves the mark to the end of the body, so a later Clear cannot take this output back, and
    // closes the headers even if nothing was written.
    case kFlush:
      m_headersSent = true;
      m_flushed = m_output.body.size();
      return S_OK;
    // Unlike Redirect, this keeps what is in the buffer.
    case kEnd:
      m_ended = true;
      if (m_onEnd) m_onEnd();
      return S_OK;
    case kIsClientConnected:
      VariantClear(result);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_TRUE;
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace zemra::asp
