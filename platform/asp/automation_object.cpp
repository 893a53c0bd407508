// Name lookup, argument reading and Invoke for the page objects.
#include "platform/asp/automation_object.h"

#include <cctype>

#include "platform/com/utf.h"

namespace zemra::asp {

using zemra::com::CComVariant;
using zemra::com::NarrowUtf16;
using zemra::com::WidenUtf8;

namespace {

// Compares without regard to case for the letters a to z only; any other character must match
// exactly. Both strings must end together, so a prefix is no match.
bool SameName(const char* a, const OLECHAR* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    // The cast keeps a byte above 0x7F from being sign-extended into a different 16-bit value.
    char16_t x = static_cast<unsigned char>(*a), y = *b;
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return *a == 0 && *b == 0;
}

}  // namespace

// Stores pointers, not copies, so the DISPPARAMS and its variants must outlive this object.
CallArgs::CallArgs(DISPPARAMS* params) {
  if (params == nullptr) return;
  // Automation passes arguments last first. Walking down from cArgs restores the written order: of
  // three, rgvarg[2] becomes argument 0.
  for (UINT i = params->cArgs; i > 0; --i) {
    const VARIANT* v = &params->rgvarg[i - 1];
    // A script variable passed by reference arrives as a pointer to another VARIANT; one level is
    // unwrapped here so that the readers below see the value itself.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) v = v->pvarVal;
    m_args.push_back(v);
  }
}

// A missing, empty or null argument reads as empty text and counts as success. Objects and arrays
// are refused before any conversion is tried.
bool CallArgs::Text(size_t i, std::string* out) const {
  out->clear();
  if (i >= m_args.size()) return true;
  const VARIANT& v = *m_args[i];
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return true;
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN || (v.vt & VT_ARRAY)) return false;
  CComVariant text;
  // VARIANT_ALPHABOOL makes a boolean read as a word instead of "-1" or "0".
  if (FAILED(VariantChangeType(&text, &v, VARIANT_ALPHABOOL, VT_BSTR))) return false;
  *out = NarrowUtf16(text.bstrVal, SysStringLen(text.bstrVal));
  return true;
}

// Unlike Text, a missing argument is a failure here, and out keeps its old value on each failure.
bool CallArgs::Number(size_t i, long* out) const {
  if (i >= m_args.size()) return false;
  CComVariant n;
  if (FAILED(VariantChangeType(&n, m_args[i], 0, VT_I4))) return false;
  *out = n.lVal;
  return true;
}

bool CallArgs::Truth(size_t i, bool* out) const {
  if (i >= m_args.size()) return false;
  const VARIANT& v = *m_args[i];
  // The words true and false are matched here in any case; other text, such as "1", is left to the
  // general conversion below.
  if (v.vt == VT_BSTR) {
    std::string t;
    Text(i, &t);
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true") return *out = true, true;
    if (t == "false") return *out = false, true;
  }
  CComVariant b;
  if (FAILED(VariantChangeType(&b, &v, 0, VT_BOOL))) return false;
  *out = b.boolVal != 0;
  return true;
}

// The caller owns the new string. result must already be an initialized VARIANT, since its old
// content is released first.
HRESULT TextResult(const std::string& utf8, VARIANT* result) {
  if (result == nullptr) return S_OK;
  std::u16string wide = WidenUtf8(utf8);
  VariantClear(result);
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return result->bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT AutomationObjectBase::FindIds(const std::vector<AutomationMember>& members, LPOLESTR* names, UINT count,
                                      DISPID* ids) const {
  if (names == nullptr || ids == nullptr) return E_POINTER;
  // Every id gets a defined value first, so a failed lookup leaves no stale ids behind.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (count == 0) return S_OK;
  for (const AutomationMember& m : members) {
    if (names[0] != nullptr && SameName(m.name, names[0])) {
      ids[0] = m.id;
      // Further names would be named arguments, which are not supported: the member's id is still
      // filled in, but the call reports an unknown name.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT AutomationObjectBase::DoInvoke(const std::vector<AutomationMember>& members, DISPID id, WORD flags,
                                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* info) {
  const AutomationMember* member = nullptr;
  for (const AutomationMember& m : members)
    if (m.id == id) member = &m;
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // The flag is tested as a bit, so a method call that also carries DISPATCH_PROPERTYGET passes.
  // Properties are not filtered here; Call receives put and decides.
  if (member->kind == MemberKind::kMethod && (put || !(flags & DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
  CallArgs args(params);
  CComVariant out;
  CallFailure failure;
  // Call writes to a local variant, so the caller's result stays untouched when it fails.
  HRESULT hr = Call(id, put, args, &out, &failure);
  if (FAILED(hr)) {
    // Only a failure with a text, and a caller that can receive it, becomes an exception;
    // otherwise the bare HRESULT goes back.
    if (!failure.text.empty() && info != nullptr) {
      *info = EXCEPINFO{};
      std::u16string wide = WidenUtf8(failure.text);
      info->bstrDescription = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      info->bstrSource = SysAllocString(OLESTR("zemra"));
      info->scode = hr;
      return DISP_E_EXCEPTION;
    }
    return hr;
  }
  if (result != nullptr) {
    VariantClear(result);
    *result = out;
    // The assignment above copied the raw VARIANT, so both now hold the same string or object.
    // Resetting out without releasing it hands ownership to result and prevents a double release.
    VariantInit(&out);
  }
  return hr;
}

}  // namespace zemra::asp
