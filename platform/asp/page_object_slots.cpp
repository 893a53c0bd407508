// Slot calls through the object's own IDispatch.
#include "platform/asp/page_object_slots.h"

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/utf.h"

namespace zemra::asp {

using zemra::com::CComVariant;
using zemra::com::WidenUtf8;

namespace {

// Turns a call by member name into an IDispatch call and hands the result back as a typed
// out-parameter. The Arg builders tag plain values as VARIANTs without copying texts; InvokeNamed
// looks up the name, reverses the arguments and invokes. CallNamed and PutNamed choose its flags,
// and the Get functions build on CallNamed, checking and resetting the out-parameter before the
// member runs.
VARIANT Typed(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

// The VARIANTs are copied bit by bit and not cleared here, so the caller keeps ownership of each
// text or object in args.
HRESULT InvokeNamed(IDispatch* self, const char* name, WORD flags, std::initializer_list<VARIANT> args,
                    VARIANT* result) {
  std::basic_string<OLECHAR> wide = WidenUtf8(name);
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = self->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  // DISPPARAMS holds the arguments last first.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  // With {name, value}, i=0 and j=2 swap the pair and the loop ends at i=1, j=1; zero or one
  // argument needs no swap.
  for (size_t i = 0, j = reversed.size(); i + 1 < j; ++i, --j) std::swap(reversed[i], reversed[j - 1]);
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A put must label the new value with DISPID_PROPERTYPUT. Named arguments come first in the
  // array, which is where the reversal has put the last of args.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  EXCEPINFO info{};
  hr = self->Invoke(id, IID_NULL, 0, flags, &params, result, &info, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    // An exception record without a failing scode, such as one that fills only wCode, still has to
    // reach the caller as a failure.
    hr = FAILED(info.scode) ? info.scode : E_FAIL;
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  return hr;
}

// Calls the member and converts its result to `vt`; `out` holds it on success.
HRESULT GetAs(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, VARTYPE vt, VARIANT* out) {
  CComVariant got;
  HRESULT hr = CallNamed(self, name, args, &got);
  if (FAILED(hr)) return hr;
  return VariantChangeType(out, &got, 0, vt);
}

}  // namespace

VARIANT BoolArg(VARIANT_BOOL value) {
  VARIANT v = Typed(VT_BOOL);
  v.boolVal = value;
  return v;
}

VARIANT ShortArg(SHORT value) {
  VARIANT v = Typed(VT_I2);
  v.iVal = value;
  return v;
}

VARIANT LongArg(LONG value) {
  VARIANT v = Typed(VT_I4);
  v.lVal = value;
  return v;
}

VARIANT DateArg(DATE value) {
  VARIANT v = Typed(VT_DATE);
  v.dblVal = value;
  return v;
}

VARIANT TextArg(BSTR value) {
  VARIANT v = Typed(VT_BSTR);
  v.bstrVal = value;
  return v;
}

HRESULT CallNamed(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, VARIANT* result) {
  return InvokeNamed(self, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, result);
}

HRESULT PutNamed(IDispatch* self, const char* name, std::initializer_list<VARIANT> args) {
  return InvokeNamed(self, name, DISPATCH_PROPERTYPUT, args, nullptr);
}

HRESULT GetBool(IDispatch* self, const char* name, VARIANT_BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = VARIANT_FALSE;
  CComVariant v;
  HRESULT hr = GetAs(self, name, {}, VT_BOOL, &v);
  if (SUCCEEDED(hr)) *out = v.boolVal;
  return hr;
}

HRESULT GetLong(IDispatch* self, const char* name, LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = 0;
  CComVariant v;
  HRESULT hr = GetAs(self, name, {}, VT_I4, &v);
  if (SUCCEEDED(hr)) *out = v.lVal;
  return hr;
}

HRESULT GetText(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  CComVariant v;
  HRESULT hr = GetAs(self, name, args, VT_BSTR, &v);
  if (FAILED(hr)) return hr;
  *out = v.bstrVal;
  v.vt = VT_EMPTY;  // the text now belongs to the caller
  return S_OK;
}

HRESULT GetVariant(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, VARIANT* out) {
  if (out == nullptr) return E_POINTER;
  // The out-parameter counts as uninitialised memory, so it is initialised, not cleared, and
  // whatever it held is not freed.
  VariantInit(out);
  return CallNamed(self, name, args, out);
}

HRESULT GetInterface(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  CComVariant v;
  HRESULT hr = CallNamed(self, name, args, &v);
  if (FAILED(hr)) return hr;
  // A result that is not an object, or is a null object pointer, ends as E_NOINTERFACE.
  IUnknown* object = v.vt == VT_DISPATCH ? v.pdispVal : v.vt == VT_UNKNOWN ? v.punkVal : nullptr;
  if (object == nullptr) return E_NOINTERFACE;
  // QueryInterface takes the caller's own reference; the one in v goes when v is destroyed.
  return object->QueryInterface(iid, out);
}

}  // namespace zemra::asp
