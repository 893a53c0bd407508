// The page's Server.
#include "platform/asp/script_server.h"

#include "platform/asp/string_dictionary.h"
#include "platform/com/bstr.h"
#include "platform/com/creation.h"
#include "platform/com/error_info.h"
#include "platform/com/utf.h"

namespace zemra::asp {

using zemra::com::CComPtr;
using zemra::com::CComVariant;

namespace {

// The constructor ties these ids to the script's member names, and Call switches on the same ids,
// so a new member needs an entry in both places.
enum : DISPID { kCreateObject = 1, kHtmlEncode, kUrlEncode, kMapPath, kScriptTimeout, kUrlPathEncode };
// The host's own members, past the web server's.
constexpr DISPID kUploadedFile = 100;
// Call answers this id ahead of its argument check, because it is the member that takes no
// argument.
constexpr DISPID kGetComponentError = 101;

// GetIDsOfNames wants a writable name, so the literal is copied first. A failed lookup comes back
// as DISPID_UNKNOWN, which gives callers a single value to test.
DISPID FindId(IDispatch* object, const char16_t* name) {
  std::u16string copy = name;
  LPOLESTR names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
  return id;
}

// Invokes a page hook by name with one argument, or with none when `arg` is null. `arg` stays the
// caller's to clear; what the hook returns as a value is dropped and only its HRESULT comes back.
HRESULT CallHook(IDispatch* object, const char16_t* name, VARIANT* arg) {
  DISPID id = FindId(object, name);
  if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
  DISPPARAMS params{arg, nullptr, arg != nullptr ? 1u : 0u, 0};
  CComVariant ignored;
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &ignored, nullptr, nullptr);
}

}  // namespace

std::string ComponentError() {
  CComPtr<IErrorInfo> info;
  // GetErrorInfo takes the object off the thread and answers S_FALSE, a success code, when there
  // is none; hence the comparison with S_OK and the SetErrorInfo below that puts it back.
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return "";
  zemra::com::CComBSTR description;
  std::string text;
  if (SUCCEEDED(info->GetDescription(&description)))
    text = zemra::com::NarrowUtf16(description.m_str, description.Length());
  SetErrorInfo(0, info);  // it stays for a further look, until the next component call
  return text;
}

ScriptServer::ScriptServer(ServerHooks hooks)
    : ServerSlots(IID_IServer, {{"CreateObject", kCreateObject, MemberKind::kMethod},
                                {"HTMLEncode", kHtmlEncode, MemberKind::kMethod},
                                {"URLEncode", kUrlEncode, MemberKind::kMethod},
                                {"URLPathEncode", kUrlPathEncode, MemberKind::kMethod},
                                {"MapPath", kMapPath, MemberKind::kMethod},
                                {"ScriptTimeout", kScriptTimeout, MemberKind::kProperty},
                                {"UploadedFile", kUploadedFile, MemberKind::kMethod},
                                {"GetComponentError", kGetComponentError, MemberKind::kMethod}}),
      m_hooks(std::move(hooks)) {
  // A page starts without the reason a component gave an earlier page on this thread.
  SetErrorInfo(0, nullptr);
}

// Harmless after an earlier EndPage: the list is empty by then, so no hook runs twice.
ScriptServer::~ScriptServer() { EndPage(); }

void ScriptServer::EndPage() {
  // Each object is still held while the hooks run. A hook's failure is ignored, so the older
  // objects still get their call.
  for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
    if (it->hooks) CallHook(it->object, u"OnEndPage", nullptr);
  // Released in the order made, once every hook has run.
  m_made.clear();
}

// An object enters m_made only after its OnStartPage succeeded. On an earlier failure the local
// pointer releases it, and OnEndPage is not called for it.
HRESULT ScriptServer::CreateObject(const std::string& progId, VARIANT* result, CallFailure* failure) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgIDA(progId, &clsid);
  if (FAILED(hr)) {
    failure->text = "Server.CreateObject: no component is registered as " + progId;
    return hr;
  }
  CComPtr<IDispatch> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    failure->text = "Server.CreateObject: cannot create " + progId;
    return hr;
  }
  // Page hooks as `zemra call` finds them: both members present.
  const bool hooks = FindId(object, u"OnStartPage") != DISPID_UNKNOWN && FindId(object, u"OnEndPage") != DISPID_UNKNOWN;
  // Without a context OnStartPage is skipped, and the flag stored in m_made is then false too, so
  // OnEndPage is skipped as well and the two calls stay paired.
  if (hooks && m_context != nullptr) {
    CComVariant context;
    context.vt = VT_UNKNOWN;
    context.punkVal = m_context;
    // The variant releases its pointer when it goes out of scope, while m_context is not an owned
    // reference, so one is added for the variant to give up.
    m_context->AddRef();
    hr = CallHook(object, u"OnStartPage", &context);
    if (FAILED(hr)) {
      failure->text = "Server.CreateObject: " + progId + " did not start on this page";
      return hr;
    }
  }
  // The list must take its own reference before Detach empties `object` and hands the local
  // reference to the script. The object thus lives until EndPage even if the script drops it at
  // once.
  m_made.push_back({object, hooks && m_context != nullptr});
  VariantClear(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = object.Detach();
  return S_OK;
}

HRESULT ScriptServer::Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) {
  if (id == kGetComponentError) {
    if (args.Count() != 0) return DISP_E_BADPARAMCOUNT;
    return TextResult(ComponentError(), result);
  }
  std::string text;
  // Apart from ScriptTimeout, the members that reach this point take exactly one text; a wrong
  // count is reported as a type mismatch too.
  if (id != kScriptTimeout && (args.Count() != 1 || !args.Text(0, &text))) return DISP_E_TYPEMISMATCH;
  switch (id) {
    case kCreateObject: return CreateObject(text, result, failure);
    case kHtmlEncode: return TextResult(HtmlEncode(text), result);
    case kUrlEncode: return TextResult(UrlEncode(text, true), result);
    case kUrlPathEncode: {
      std::string out;
      // Encoding byte by byte lets the slashes through while the rest is escaped, with a blank as
      // %20 and not +: "a b/c" gives "a%20b/c".
      for (char c : text) out += (c == '/') ? std::string("/") : UrlEncode(std::string(1, c), false);
      return TextResult(out, result);
    }
    case kMapPath: {
      std::string file, why;
      // A host without a mapPath hook is treated like a refused path, and an empty reason gets the
      // general wording.
      if (!m_hooks.mapPath || !m_hooks.mapPath(text, &file, &why)) {
        failure->text = "Server.MapPath: " + (why.empty() ? std::string("the path leads out of the site") : why);
        return E_INVALIDARG;
      }
      return TextResult(file, result);
    }
    case kUploadedFile:
      return TextResult(m_hooks.uploadedFile ? m_hooks.uploadedFile(text) : std::string(), result);
    case kScriptTimeout: {
      if (!put) {
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(m_hooks.scriptTimeout ? m_hooks.scriptTimeout() : 0);  // set from a LONG
        return S_OK;
      }
      long seconds = 0;
      // Zero and negative numbers are refused here, before the host's hook sees them.
      if (!args.Number(0, &seconds) || seconds < 1) {
        failure->text = "Server.ScriptTimeout takes a number of seconds of at least 1";
        return E_INVALIDARG;
      }
      if (m_hooks.setScriptTimeout) m_hooks.setScriptTimeout(seconds);
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace zemra::asp
