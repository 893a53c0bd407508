// The Proxy handler for automation objects and the value conversions.
#include "script/jscript/dispatch_binding.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/utf.h"
#include "script/jscript/cesu.h"

namespace zemra::script::jscript {

using zemra::com::CComBSTR;
using zemra::com::CComPtr;
using zemra::com::CComVariant;
using zemra::com::NarrowUtf16;
using zemra::com::WidenUtf8;

namespace {

// Hidden keys: proxies pass them to their target, so script can never see or change them.
const char kPointerKey[] = "\xFF" "zemraDispatch";
// Set on a member function: the DISPID it calls. kOwnerKey beside it holds the proxy's target,
// whose kPointerKey leads to the object.
const char kDispidKey[] = "\xFF" "zemraDispid";
const char kOwnerKey[] = "\xFF" "zemraOwner";
// Kept in the heap stash, as kStopKey is: the one handler that PushDispatch gives to each proxy.
const char kHandlerKey[] = "\xFF" "zemraHandler";
const char kLineKey[] = "\xFF" "zemraLine";
const char kStopKey[] = "\xFF" "zemraStop";

// Once the page is stopped (Response.End, the time-out), no member of any object runs any more,
// even for script that caught the stop: the engine itself only notices every few thousand steps.
void CheckStopped(duk_context* ctx) {
  // Before InstallDispatchBinding the key is absent, duk_get_pointer gives null and nothing counts
  // as stopped.
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kStopKey);
  auto* stop = static_cast<const std::atomic<bool>*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  if (stop != nullptr && stop->load()) {
    duk_push_error_object(ctx, DUK_ERR_RANGE_ERROR, "the page has ended");
    duk_throw(ctx);
  }
}
// JScript's number for "Object doesn't support this property or method".
constexpr HRESULT kNoSuchMember = static_cast<HRESULT>(0x800A01B6);

// The pointer is borrowed, since the target's finalizer owns the reference; code that keeps it
// must AddRef, as ScriptToVariant does. The type test comes first because reading a property of
// undefined or null would throw.
IDispatch* PointerAt(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, kPointerKey);
  auto* p = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return p;
}

// Goes by SysStringLen and not by a terminator, so a NUL inside the text survives and a null BSTR
// becomes "".
void PushText(duk_context* ctx, BSTR text) {
  std::string s = CesuFromUtf16(text, SysStringLen(text));
  duk_push_lstring(ctx, s.data(), s.size());
}

// The value must already be a string, because duk_get_lstring converts nothing.
CComBSTR BstrAt(duk_context* ctx, duk_idx_t index) {
  duk_size_t n = 0;
  const char* s = duk_get_lstring(ctx, index, &n);
  return CComBSTR(Utf16FromCesu(s, n));
}

// Invokes `dispid` with the script values at [first, first+count) as arguments (in script order).
// On failure throws; on success leaves the result pushed.
void InvokeAndPush(duk_context* ctx, IDispatch* object, DISPID dispid, WORD flags, duk_idx_t first,
                   duk_idx_t count, const char* member) {
  // CallMember and TrapApply make no stop test of their own and rely on this one, so a method
  // fetched before the stop cannot run after it.
  CheckStopped(ctx);
  std::vector<CComVariant> args(static_cast<size_t>(count));
  for (duk_idx_t i = 0; i < count; ++i) {
    // DISPPARAMS holds the arguments last first: for f(1, 2, 3) args[2] is 1 and args[0] is 3.
    HRESULT hr = ScriptToVariant(ctx, first + i, &args[static_cast<size_t>(count - 1 - i)]);
    if (FAILED(hr)) ThrowHResult(ctx, hr, member, nullptr);
  }
  // COM wants the new value of a put named DISPID_PROPERTYPUT, for a PROPERTYPUTREF as well. Named
  // arguments come first in the array and args[0] is the last script value, so callers must place
  // the new value last.
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANT*>(&args[0]), put ? &named : nullptr,
                    static_cast<UINT>(count), put ? 1u : 0u};
  CComVariant result;
  EXCEPINFO info{};
  UINT argErr = 0;
  // A put asks for no result; result then stays empty and undefined is pushed, so a success always
  // leaves one value on the stack.
  HRESULT hr = object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, put ? nullptr : &result, &info,
                              &argErr);
  if (FAILED(hr)) {
    // Copy what the object said before its strings go.
    std::string description = info.bstrDescription ? NarrowUtf16(info.bstrDescription, SysStringLen(info.bstrDescription)) : "";
    // DISP_E_EXCEPTION only says that the details are in info, so the object's own scode is
    // preferred when it is set.
    HRESULT code = (hr == DISP_E_EXCEPTION && info.scode != 0) ? info.scode : hr;
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    EXCEPINFO said{};
    CComBSTR text(WidenUtf8(description));
    said.bstrDescription = description.empty() ? nullptr : text.m_str;
    ThrowHResult(ctx, code, member, &said);
  }
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  PushVariant(ctx, result);
}

// GetIDsOfNames takes a writable string, hence the copy. Any failure counts as an unknown name,
// which TrapGet and TrapSet then offer to the default member.
bool FindId(IDispatch* object, const std::u16string& name, DISPID* id) {
  std::u16string copy = name;
  LPOLESTR names[] = {copy.data()};
  return SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id));
}

// A member function: calls its DISPID as a method (or indexed property get) with its arguments.
duk_ret_t CallMember(duk_context* ctx) {
  duk_idx_t count = duk_get_top(ctx);
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, kOwnerKey);
  IDispatch* object = PointerAt(ctx, -1);
  duk_pop(ctx);
  duk_get_prop_string(ctx, -1, kDispidKey);
  DISPID id = static_cast<DISPID>(duk_get_int(ctx, -1));
  duk_get_prop_string(ctx, -2, "name");
  std::string member = duk_safe_to_string(ctx, -1);
  duk_pop_3(ctx);
  if (object == nullptr) return DUK_RET_TYPE_ERROR;
  // Both flags are given because TrapGet cannot tell a method from a property that needs an index.
  InvokeAndPush(ctx, object, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, 0, count, member.c_str());
  return 1;
}

// toString and valueOf of an object: its default value when it has a plain one.
duk_ret_t DefaultValue(duk_context* ctx) {
  duk_push_this(ctx);
  IDispatch* object = PointerAt(ctx, -1);
  duk_pop(ctx);
  if (object != nullptr) {
    CComVariant result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // A failure is not reported but ends in "[object]" below. So does a default value that is
    // itself an object, since a conversion to text needs a primitive.
    if (SUCCEEDED(object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                                 nullptr, nullptr)) &&
        result.vt != VT_DISPATCH && result.vt != VT_UNKNOWN) {
      PushVariant(ctx, result);
      // An empty value becomes "" and not "undefined". Other values become strings even for
      // valueOf, so 5 comes back as "5".
      if (!duk_is_undefined(ctx, -1)) duk_to_string(ctx, -1);
      else { duk_pop(ctx); duk_push_string(ctx, ""); }
      return 1;
    }
  }
  duk_push_string(ctx, "[object]");
  return 1;
}

// The owner is the target function and not the raw pointer, so a member function that script keeps
// also keeps the target alive, and with it the COM reference. The index is normalized first
// because the pushes below would shift a relative one.
void PushMemberFunction(duk_context* ctx, duk_idx_t target, DISPID id, const std::string& name) {
  target = duk_normalize_index(ctx, target);
  duk_push_c_function(ctx, CallMember, DUK_VARARGS);
  duk_push_string(ctx, "name");
  duk_push_string(ctx, name.c_str());
  // A function's name cannot be set by plain assignment, so it is defined by force; CallMember
  // reads it back for error texts.
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
  duk_dup(ctx, target);
  duk_put_prop_string(ctx, -2, kOwnerKey);
  duk_push_int(ctx, id);
  duk_put_prop_string(ctx, -2, kDispidKey);
}

// get(target, key, receiver)
duk_ret_t TrapGet(duk_context* ctx) {
  CheckStopped(ctx);
  IDispatch* object = PointerAt(ctx, 0);
  if (object == nullptr || duk_is_symbol(ctx, 1)) return 0;
  duk_size_t n = 0;
  const char* key = duk_to_lstring(ctx, 1, &n);
  std::string name(key, n);
  // Answered before the lookup, so that turning the object into text uses DefaultValue even when
  // the component has a member of the same name.
  if (name == "toString" || name == "valueOf") {
    duk_push_c_function(ctx, DefaultValue, 0);
    return 1;
  }
  std::u16string wide = Utf16FromCesu(key, n);
  DISPID id;
  if (FindId(object, wide, &id)) {
    CComVariant result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO info{};
    // Nothing tells in advance whether the name is a property or a method, so it is first read as
    // a property without arguments.
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, &info, nullptr);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    if (SUCCEEDED(hr)) {
      SysFreeString(info.bstrDescription);
      PushVariant(ctx, result);
      return 1;
    }
    // These codes are taken as a method, or a property that needs arguments. Script gets a
    // function that makes the call later, with the arguments it is given.
    if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL) {
      SysFreeString(info.bstrDescription);
      PushMemberFunction(ctx, 0, id, name);
      return 1;
    }
    EXCEPINFO said{};
    said.bstrDescription = info.bstrDescription;
    HRESULT code = (hr == DISP_E_EXCEPTION && info.scode != 0) ? info.scode : hr;
    std::string d = info.bstrDescription ? NarrowUtf16(info.bstrDescription, SysStringLen(info.bstrDescription)) : "";
    SysFreeString(info.bstrDescription);
    CComBSTR text(WidenUtf8(d));
    said.bstrDescription = d.empty() ? nullptr : text.m_str;
    ThrowHResult(ctx, code, name.c_str(), &said);
  }
  // Names that script asks of any object (JSON, promises, inspection) are simply absent.
  if (name == "toJSON" || name == "then" || name == "constructor" || name == "inspect") return 0;
  duk_dup(ctx, 1);
  CComVariant probe;
  {
    // The default member with the name as its argument: Session["user"], Request.Form["title"].
    CComVariant arg;
    // Session.user arrives here just as Session["user"] does, since ECMAScript sees no difference
    // between them. arg owns the string and frees it at the end of the block.
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    DISPPARAMS params{&arg, nullptr, 1, 0};
    HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &probe,
                                nullptr, nullptr);
    if (SUCCEEDED(hr)) {
      PushVariant(ctx, probe);
      return 1;
    }
  }
  // The default member's own failure is dropped; script sees an unknown member, with number
  // -2146827850 for 0x800A01B6.
  ThrowHResult(ctx, kNoSuchMember, name.c_str(), nullptr);
}

// set(target, key, value, receiver). A member that takes no put (a method, a read-only property)
// leaves the name to the default member, so Session["count"] = 1 keeps a value instead of failing on
// Session.Count.
duk_ret_t TrapSet(duk_context* ctx) {
  CheckStopped(ctx);
  IDispatch* object = PointerAt(ctx, 0);
  if (object == nullptr || duk_is_symbol(ctx, 1)) return DUK_RET_TYPE_ERROR;
  duk_size_t n = 0;
  const char* key = duk_to_lstring(ctx, 1, &n);
  std::string name(key, n);
  std::u16string wide = Utf16FromCesu(key, n);
  // A wrapped object is assigned by reference and other values by value; the flag serves the named
  // member and the default member alike.
  const WORD put = PointerAt(ctx, 2) != nullptr ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  DISPID id;
  if (FindId(object, wide, &id)) {
    CComVariant value;
    HRESULT hr = ScriptToVariant(ctx, 2, &value);
    if (FAILED(hr)) ThrowHResult(ctx, hr, name.c_str(), nullptr);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    EXCEPINFO info{};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, put, &params, nullptr, &info, nullptr);
    std::string d = info.bstrDescription ? NarrowUtf16(info.bstrDescription, SysStringLen(info.bstrDescription)) : "";
    HRESULT code = (hr == DISP_E_EXCEPTION && info.scode != 0) ? info.scode : hr;
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (SUCCEEDED(hr)) {
      duk_push_true(ctx);
      return 1;
    }
    // Only this code lets the name fall through to the default member. Other failures come from a
    // member that took the put and refused it, so they are thrown.
    if (hr != DISP_E_MEMBERNOTFOUND) {
      CComBSTR text(WidenUtf8(d));
      EXCEPINFO said{};
      said.bstrDescription = d.empty() ? nullptr : text.m_str;
      ThrowHResult(ctx, code, name.c_str(), &said);
    }
  }
  // The name is a value of the default member: Session["user"] = "ann".
  duk_push_lstring(ctx, key, n);
  // Key and value are now neighbours in slots 1 and 2. For Session["user"] = "ann" the reversal in
  // InvokeAndPush gives args[1] = "user" and args[0] = "ann", the place of the named put value.
  duk_replace(ctx, 1);
  InvokeAndPush(ctx, object, DISPID_VALUE, put, 1, 2, name.c_str());
  // Covers the undefined that InvokeAndPush left; a set trap that answers false makes strict code
  // throw a TypeError.
  duk_push_true(ctx);
  return 1;
}

// apply(target, this, args): calling the object calls its default member.
duk_ret_t TrapApply(duk_context* ctx) {
  IDispatch* object = PointerAt(ctx, 0);
  if (object == nullptr) return DUK_RET_TYPE_ERROR;
  duk_idx_t count = static_cast<duk_idx_t>(duk_get_length(ctx, 2));
  // The array's elements are spread out from this slot on, because InvokeAndPush reads its
  // arguments from adjacent slots.
  duk_idx_t first = duk_get_top(ctx);
  for (duk_idx_t i = 0; i < count; ++i) duk_get_prop_index(ctx, 2, static_cast<duk_uarridx_t>(i));
  InvokeAndPush(ctx, object, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, first, count, "(default)");
  return 1;
}

// has(target, key)
duk_ret_t TrapHas(duk_context* ctx) {
  IDispatch* object = PointerAt(ctx, 0);
  if (object == nullptr || duk_is_symbol(ctx, 1)) {
    duk_push_false(ctx);
    return 1;
  }
  duk_size_t n = 0;
  const char* key = duk_to_lstring(ctx, 1, &n);
  DISPID id;
  // Only names that GetIDsOfNames knows count as present, so "user" in Session can be false while
  // Session["user"] gives a value.
  duk_push_boolean(ctx, FindId(object, Utf16FromCesu(key, n), &id));
  return 1;
}

// Runs on the target, which holds the pointer. The key is cleared before Release, so a second run
// of the finalizer finds null and does not release twice.
duk_ret_t Finalize(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kPointerKey);
  auto* p = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (p != nullptr) {
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kPointerKey);
    p->Release();
  }
  return 0;
}

// Body of the proxy's target. A call on the proxy goes to TrapApply, so this runs only if the
// target itself is called.
duk_ret_t NotCallable(duk_context* ctx) { return DUK_RET_TYPE_ERROR; }

}  // namespace

// An error without kLineKey yields undefined here, which duk_get_int reads as 0.
int ThrownLine(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return 0;
  duk_get_prop_string(ctx, index, kLineKey);
  int line = duk_get_int(ctx, -1);
  duk_pop(ctx);
  return line;
}

// The stash keeps the flag as a bare pointer, so the flag must outlive all script use of this
// heap. It also keeps the handler from being collected.
void InstallDispatchBinding(duk_context* ctx, const std::atomic<bool>* stop) {
  duk_push_heap_stash(ctx);
  duk_push_pointer(ctx, const_cast<std::atomic<bool>*>(stop));
  duk_put_prop_string(ctx, -2, kStopKey);
  duk_push_object(ctx);
  // Operations without a trap here, such as delete or listing keys, act on the target function and
  // do not reach the component.
  const duk_function_list_entry traps[] = {
      {"get", TrapGet, 3}, {"set", TrapSet, 4}, {"apply", TrapApply, 3}, {"has", TrapHas, 2}, {nullptr, nullptr, 0}};
  duk_put_function_list(ctx, -1, traps);
  duk_put_prop_string(ctx, -2, kHandlerKey);
  duk_pop(ctx);
}

// Each call makes a new proxy, so one component pushed twice gives two script objects that are not
// ===. The finalizer sits on the target because member functions hold that and not the proxy; the
// reference lasts until neither is reachable.
void PushDispatch(duk_context* ctx, IDispatch* object) {
  if (object == nullptr) {
    duk_push_null(ctx);
    return;
  }
  duk_push_c_function(ctx, NotCallable, 0);  // the target: callable, so the proxy is
  object->AddRef();
  duk_push_pointer(ctx, object);
  duk_put_prop_string(ctx, -2, kPointerKey);
  duk_push_c_function(ctx, Finalize, 2);
  duk_set_finalizer(ctx, -2);
  // duk_push_proxy takes target and handler from the top two slots, so the stash between them has
  // to go first.
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kHandlerKey);
  duk_remove(ctx, -2);
  duk_push_proxy(ctx, 0);
}

void PushVariant(duk_context* ctx, const VARIANT& in) {
  const VARIANT& v = (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal != nullptr) ? *in.pvarVal : in;
  switch (v.vt) {
    case VT_EMPTY: duk_push_undefined(ctx); return;
    case VT_NULL: duk_push_null(ctx); return;
    case VT_BSTR:
      if (v.bstrVal == nullptr) duk_push_null(ctx);
      else PushText(ctx, v.bstrVal);
      return;
    case VT_BOOL: duk_push_boolean(ctx, v.boolVal != 0); return;
    case VT_I2: duk_push_int(ctx, v.iVal); return;
    case VT_I4: duk_push_number(ctx, v.lVal); return;
    case VT_INT: duk_push_number(ctx, v.intVal); return;
    case VT_UI1: duk_push_uint(ctx, v.bVal); return;
    case VT_UINT: duk_push_number(ctx, v.uintVal); return;
    case VT_R4: duk_push_number(ctx, v.fltVal); return;
    case VT_R8: duk_push_number(ctx, v.dblVal); return;
    // COM marks an omitted argument with VT_ERROR, for which script has undefined.
    case VT_ERROR: duk_push_undefined(ctx); return;
    case VT_DISPATCH: PushDispatch(ctx, v.pdispVal); return;
    case VT_UNKNOWN: {
      CComPtr<IDispatch> d;
      // d gives up its reference at the end of the block and PushDispatch adds its own. An object
      // without IDispatch has no members to call and becomes null.
      if (v.punkVal != nullptr && SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
        PushDispatch(ctx, d);
      else
        duk_push_null(ctx);
      return;
    }
    default: break;
  }
  if (v.vt == (VT_ARRAY | VT_UI1)) {
    SAFEARRAY* sa = v.parray;
    size_t n = (sa != nullptr && sa->pvData != nullptr) ? sa->rgsabound[0].cElements : 0;
    void* data = duk_push_fixed_buffer(ctx, n);
    if (n > 0) std::memcpy(data, sa->pvData, n);
    // The view keeps the plain buffer alive, so the buffer can leave the stack. Its bytes are a
    // copy, and script's writes do not reach the component's array.
    duk_push_buffer_object(ctx, -1, 0, n, DUK_BUFOBJ_UINT8ARRAY);
    duk_remove(ctx, -2);
    return;
  }
  CComVariant text;
  // Dates, currency and other types without a case above take the system's text form; what has
  // none becomes undefined.
  if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR))) PushText(ctx, text.bstrVal);
  else duk_push_undefined(ctx);
}

HRESULT ScriptToVariant(duk_context* ctx, duk_idx_t index, VARIANT* out) {
  VariantClear(out);
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_UNDEFINED: return S_OK;
    case DUK_TYPE_NULL: out->vt = VT_NULL; return S_OK;
    case DUK_TYPE_BOOLEAN:
      out->vt = VT_BOOL;
      out->boolVal = duk_get_boolean(ctx, index) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case DUK_TYPE_NUMBER: {
      double d = duk_get_number(ctx, index);
      // 3 goes as VT_I4; 1.5, 2147483648 and NaN go as VT_R8. Infinity equals its own floor but
      // fails the range test, and -0 is kept out because an integer would lose its sign.
      if (std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d))) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(d);
      } else {
        out->vt = VT_R8;
        out->dblVal = d;
      }
      return S_OK;
    }
    case DUK_TYPE_STRING: {
      CComBSTR s = BstrAt(ctx, index);
      out->vt = VT_BSTR;
      out->bstrVal = s.Detach();
      return out->bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    default: break;
  }
  // Must precede the object branch below: the proxy stands for a function, and functions are
  // refused there.
  if (IDispatch* d = PointerAt(ctx, index)) {
    d->AddRef();
    out->vt = VT_DISPATCH;
    out->pdispVal = d;
    return S_OK;
  }
  // Tested before plain objects, since a typed array is an object too and would otherwise go as
  // text.
  if (duk_is_buffer_data(ctx, index)) {
    duk_size_t n = 0;
    void* data = duk_get_buffer_data(ctx, index, &n);
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
    if (sa == nullptr) return E_OUTOFMEMORY;
    if (n > 0) std::memcpy(sa->pvData, data, n);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = sa;
    return S_OK;
  }
  // An array comes here too: [1, 2] is passed as "1,2". A script function falls through to
  // DISP_E_TYPEMISMATCH.
  if (duk_is_object(ctx, index) && !duk_is_function(ctx, index)) {
    // A Date, a String object and the like: their text, as JScript passes them.
    duk_dup(ctx, index);
    duk_to_string(ctx, -1);
    CComBSTR s = BstrAt(ctx, -1);
    duk_pop(ctx);
    out->vt = VT_BSTR;
    out->bstrVal = s.Detach();
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

void ThrowHResult(duk_context* ctx, HRESULT hr, const char* member, const EXCEPINFO* info) {
  std::string text;
  if (info != nullptr && info->bstrDescription != nullptr)
    text = NarrowUtf16(info->bstrDescription, SysStringLen(info->bstrDescription));
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(hr));
  // Without a text from the object the message names the member, as in "Save failed with
  // 0x80004005".
  if (text.empty()) text = std::string(member) + " failed with " + code;
  std::string cesu = CesuFromUtf8(text);
  // Passed through "%s" so that a percent sign in the object's text is not read as a format.
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", cesu.c_str());
  // The signed cast gives script a negative number: 0x80004005 becomes -2147467259.
  duk_push_int(ctx, static_cast<int32_t>(hr));
  duk_put_prop_string(ctx, -2, "number");
  duk_push_string(ctx, cesu.c_str());
  duk_put_prop_string(ctx, -2, "description");
  // The error's own position is this native code; the page wants the script line that called it.
  for (duk_int_t level = -1; level >= -8; --level) {
    // Level -1 is the running native function and lower levels are its callers. Native entries
    // have no positive line, so the first one found is the script's. If none of the eight has one,
    // kLineKey stays unset and ThrownLine gives 0.
    duk_inspect_callstack_entry(ctx, level);
    if (duk_is_undefined(ctx, -1)) {
      duk_pop(ctx);
      break;
    }
    duk_get_prop_string(ctx, -1, "lineNumber");
    duk_int_t line = duk_get_int(ctx, -1);
    duk_pop_2(ctx);
    if (line > 0) {
      duk_push_int(ctx, line);
      duk_put_prop_string(ctx, -2, kLineKey);
      break;
    }
  }
  duk_throw(ctx);
  std::abort();  // duk_throw does not return
}

}  // namespace zemra::script::jscript
