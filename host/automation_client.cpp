// Creating objects by ProgID and invoking their members by name.
#include "host/automation_client.h"

#include <cstdio>

#include "platform/com/creation.h"
#include "platform/com/registry.h"
#include "platform/com/utf.h"

namespace zemra::host {

using zemra::com::CComVariant;
using zemra::com::DescribeRegistryFailure;
using zemra::com::Registry;
using zemra::com::NarrowUtf16;
using zemra::com::WidenUtf8;

namespace {

std::string ToUtf8(BSTR s) { return NarrowUtf16(s, SysStringLen(s)); }

// Quotes a UTF-8 text as a JSON string. Bytes from 0x80 up pass through unchanged, so multi-byte
// characters stay whole. The loop variable is unsigned because a signed char would make those
// bytes negative and send them into the control character branch.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string HexHResult(HRESULT hr) {
  char buf[16];
  // The cast gives %08X the unsigned 32-bit value it expects; DISP_E_TYPEMISMATCH prints as
  // 0x80020005.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
  return buf;
}

std::string DescribeHResult(HRESULT hr) {
  switch (hr) {
    case E_NOTIMPL: return "not implemented";
    case E_POINTER: return "null pointer";
    case E_OUTOFMEMORY: return "out of memory";
    case E_NOINTERFACE: return "interface not supported";
    case E_ACCESSDENIED: return "access denied";
    case REGDB_E_CLASSNOTREG: return "class not registered";
    case CO_E_DLLNOTFOUND: return "component library cannot be loaded";
    case CO_E_ERRORINDLL: return "library is no component library";
    case CLASS_E_CLASSNOTAVAILABLE: return "library does not serve this class";
    case CLASS_E_NOAGGREGATION: return "class cannot be aggregated";
    case DISP_E_UNKNOWNNAME: return "unknown member";
    case DISP_E_MEMBERNOTFOUND: return "member cannot be used this way";
    case DISP_E_BADPARAMCOUNT: return "wrong number of arguments";
    case DISP_E_TYPEMISMATCH: return "argument has the wrong type";
    case DISP_E_OVERFLOW: return "argument out of range";
    case DISP_E_PARAMNOTOPTIONAL: return "argument missing";
    // Callers test for the empty text and put their own general wording in its place.
    default: return "";
  }
}

std::optional<DispatchObject> DispatchObject::Create(const std::string& progId, AutomationError* error) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgIDA(progId, &clsid);
  if (FAILED(hr)) {
    const std::string why = DescribeRegistryFailure(hr, Registry::DefaultPath());
    *error = {hr, why.empty() ? "no component is registered as " + progId : why};
    return std::nullopt;
  }
  DispatchObject object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                        reinterpret_cast<void**>(&object.m_dispatch));
  if (FAILED(hr)) {
    std::string what = DescribeHResult(hr);
    *error = {hr, "cannot create " + progId + (what.empty() ? "" : ": " + what)};
    return std::nullopt;
  }
  return object;
}

// Looks the name up afresh on each call; no DISPID is kept. error may be null, which is how
// HasMember asks without wanting a message.
HRESULT DispatchObject::FindMember(const std::string& name, DISPID* id, AutomationError* error) const {
  std::u16string wide = WidenUtf8(name);
  // GetIDsOfNames takes an array of writable string pointers, so this points into the local copy,
  // which must live until the call returns.
  LPOLESTR names[] = {wide.data()};
  HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
  if (FAILED(hr) && error != nullptr) *error = {hr, "unknown member " + name};
  return hr;
}

bool DispatchObject::HasMember(const std::string& name) const {
  DISPID id;
  return SUCCEEDED(FindMember(name, &id, nullptr));
}

// The common path of Call and Put: resolve the name, lay out the arguments, invoke, and describe a
// failure. Only a failing HRESULT writes *error; a success code other than S_OK is returned with
// *error untouched, so a caller that treats it as a failure must supply the text.
HRESULT DispatchObject::InvokeRaw(const std::string& member, WORD flags, std::vector<CComVariant> args, bool put,
                                  CComVariant* result, AutomationError* error) const {
  DISPID id;
  HRESULT hr = FindMember(member, &id, error);
  if (FAILED(hr)) return hr;
  // These are plain VARIANT copies that share their strings and interface pointers with args and
  // free nothing. args keeps the ownership and must outlive the Invoke call.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());  // Invoke takes them last first
  // Automation requires the new value of a property put to be passed as a named argument with this
  // DISPID.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()), put ? 1u : 0u};
  UINT argErr = 0;
  hr = m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, &argErr);
  if (FAILED(hr)) {
    std::string what = DescribeHResult(hr);
    std::string text = member + ": " + (what.empty() ? "failed" : what);
    // argErr indexes the reversed array, so subtracting it from the count gives the declared
    // position from 1: with three arguments, index 2 is argument 1 and index 0 is argument 3.
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW)
      text += " (argument " + std::to_string(params.cArgs - argErr) + ")";
    *error = {hr, text};
  }
  return hr;
}

HRESULT DispatchObject::Call(const std::string& member, const std::vector<CComVariant>& args, CComVariant* result,
                             AutomationError* error) const {
  // Both flags are passed so that the caller need not know whether the name is a method or a
  // property to read.
  return InvokeRaw(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, false, result, error);
}

HRESULT DispatchObject::Put(const std::string& member, const CComVariant& value, AutomationError* error) const {
  return InvokeRaw(member, DISPATCH_PROPERTYPUT, {value}, true, nullptr, error);
}

// The returned variant owns the new BSTR. The length is passed explicitly, so the copy does not
// depend on a terminating NUL.
CComVariant TextArgument(const std::string& utf8) {
  std::u16string wide = WidenUtf8(utf8);
  CComVariant v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return v;
}

std::optional<std::string> ResultText(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return std::nullopt;
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_INT: return std::to_string(v.intVal);
    case VT_BOOL: return std::string(v.boolVal ? "True" : "False");
    case VT_BSTR: return ToUtf8(v.bstrVal);
    default: {
      CComVariant copy;
      // Other types are converted to text by the platform; a value it cannot convert shows as "?".
      if (SUCCEEDED(VariantChangeType(&copy, &v, 0, VT_BSTR))) return ToUtf8(copy.bstrVal);
      return std::string("?");
    }
  }
}

// Differs from ResultText in quoting texts, in lower-case booleans, and in keeping a null text
// apart from an empty one: null against "". Integers take the ResultText path and come out as bare
// digits.
std::optional<std::string> ResultJson(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return std::nullopt;
    case VT_BSTR: return v.bstrVal == nullptr ? std::string("null") : JsonString(ToUtf8(v.bstrVal));
    case VT_BOOL: return std::string(v.boolVal ? "true" : "false");
    default: return ResultText(v);
  }
}

}  // namespace zemra::host
