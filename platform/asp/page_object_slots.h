// The early-bound slots of the response, server, session and application over their members by
// name: each slot of the web server's vtable calls the member of the same meaning through the
// object's own IDispatch, so a component that holds the interface and a script that names the
// member see one behaviour. A member the object does not have fails with DISP_E_UNKNOWNNAME.
#pragma once

#include <initializer_list>

#include "platform/asp/page_objects.h"

namespace zemra::asp {

// Arguments of a slot call; a text is borrowed for the call, not copied.
VARIANT BoolArg(VARIANT_BOOL value);
// Tagged VT_I2, so the member receives a 16-bit integer, unlike LongArg's VT_I4.
VARIANT ShortArg(SHORT value);
VARIANT LongArg(LONG value);
// A DATE is a double counting days from 30 December 1899, so 1.5 is noon on 31 December 1899; the
// VT_DATE tag alone tells the member that it is not a plain number.
VARIANT DateArg(DATE value);
VARIANT TextArg(BSTR value);

// Calls member `name` of `self` (arguments in script order) as a method or property get; the
// result, if any, goes to `result`. A failure the member describes comes back as its code.
HRESULT CallNamed(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, VARIANT* result);
// Puts the last of `args` into property `name` (the others are its indices).
HRESULT PutNamed(IDispatch* self, const char* name, std::initializer_list<VARIANT> args);
// Calls member `name` and converts its result to the slot's out-parameter (which is reset first).
HRESULT GetBool(IDispatch* self, const char* name, VARIANT_BOOL* out);
// On failure *out stays 0, so only the HRESULT tells a real 0 from a failed call.
HRESULT GetLong(IDispatch* self, const char* name, LONG* out);
// On success the caller owns the text and frees it with SysFreeString; on failure *out is null.
HRESULT GetText(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, BSTR* out);
// No conversion takes place: the caller gets the type the member returned and must clear the
// variant afterwards.
HRESULT GetVariant(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, VARIANT* out);
// The result must be an object that supports iid, and the caller releases it. iid has to name the
// interface that out really points to, since void** hides a mismatch from the compiler.
HRESULT GetInterface(IDispatch* self, const char* name, std::initializer_list<VARIANT> args, REFIID iid, void** out);

// Sits between the interface and the concrete class: Base brings the IResponse slots and the
// constructors, and a class further down can supply GetIDsOfNames and Invoke, which each slot
// reaches virtually through this. Invoke must therefore not be written in terms of these slots, or
// a call would recurse without end.
template <class Base>
class ResponseSlots : public Base {
 public:
  using Base::Base;
  STDMETHODIMP get_Buffer(VARIANT_BOOL* out) override { return GetBool(this, "Buffer", out); }
  STDMETHODIMP put_Buffer(VARIANT_BOOL v) override { return PutNamed(this, "Buffer", {BoolArg(v)}); }
  STDMETHODIMP get_ContentType(BSTR* out) override { return GetText(this, "ContentType", {}, out); }
  STDMETHODIMP put_ContentType(BSTR v) override { return PutNamed(this, "ContentType", {TextArg(v)}); }
  STDMETHODIMP get_Expires(VARIANT* out) override { return GetVariant(this, "Expires", {}, out); }
  STDMETHODIMP put_Expires(LONG v) override { return PutNamed(this, "Expires", {LongArg(v)}); }
  STDMETHODIMP get_ExpiresAbsolute(VARIANT* out) override { return GetVariant(this, "ExpiresAbsolute", {}, out); }
  STDMETHODIMP put_ExpiresAbsolute(DATE v) override { return PutNamed(this, "ExpiresAbsolute", {DateArg(v)}); }
  // The cast holds only while the IID matches the out-parameter's interface; change both together.
  STDMETHODIMP get_Cookies(IRequestDictionary** out) override {
    return GetInterface(this, "Cookies", {}, IID_IRequestDictionary, reinterpret_cast<void**>(out));
  }
  STDMETHODIMP get_Status(BSTR* out) override { return GetText(this, "Status", {}, out); }
  STDMETHODIMP put_Status(BSTR v) override { return PutNamed(this, "Status", {TextArg(v)}); }
  // This slot takes the value first: Add("1", "X-One") calls the member with X-One and then 1,
  // exactly as the AddHeader slot does for ("X-One", "1").
  STDMETHODIMP Add(BSTR value, BSTR name) override { return CallNamed(this, "AddHeader", {TextArg(name), TextArg(value)}, nullptr); }
  STDMETHODIMP AddHeader(BSTR name, BSTR value) override {
    return CallNamed(this, "AddHeader", {TextArg(name), TextArg(value)}, nullptr);
  }
  STDMETHODIMP AppendToLog(BSTR v) override { return CallNamed(this, "AppendToLog", {TextArg(v)}, nullptr); }
  // v is passed on as it stands, tag and contents, and remains the caller's to clear.
  STDMETHODIMP BinaryWrite(VARIANT v) override { return CallNamed(this, "BinaryWrite", {v}, nullptr); }
  STDMETHODIMP Clear() override { return CallNamed(this, "Clear", {}, nullptr); }
  // With a null result pointer any value the member returns is dropped, and the HRESULT is all the
  // caller sees.
  STDMETHODIMP End() override { return CallNamed(this, "End", {}, nullptr); }
  STDMETHODIMP Flush() override { return CallNamed(this, "Flush", {}, nullptr); }
  STDMETHODIMP Redirect(BSTR v) override { return CallNamed(this, "Redirect", {TextArg(v)}, nullptr); }
  STDMETHODIMP Write(VARIANT v) override { return CallNamed(this, "Write", {v}, nullptr); }
  STDMETHODIMP WriteBlock(SHORT n) override { return CallNamed(this, "WriteBlock", {ShortArg(n)}, nullptr); }
  STDMETHODIMP IsClientConnected(VARIANT_BOOL* out) override { return GetBool(this, "IsClientConnected", out); }
  // The slot is spelt CharSet, while the member name looked up is Charset.
  STDMETHODIMP get_CharSet(BSTR* out) override { return GetText(this, "Charset", {}, out); }
  STDMETHODIMP put_CharSet(BSTR v) override { return PutNamed(this, "Charset", {TextArg(v)}); }
  // Whether this works depends on the object: without a Pics member the name lookup fails before
  // Invoke is reached.
  STDMETHODIMP Pics(BSTR v) override { return CallNamed(this, "Pics", {TextArg(v)}, nullptr); }
  STDMETHODIMP get_CacheControl(BSTR* out) override { return GetText(this, "CacheControl", {}, out); }
  STDMETHODIMP put_CacheControl(BSTR v) override { return PutNamed(this, "CacheControl", {TextArg(v)}); }
};

// Follows the scheme of ResponseSlots for IServer, with the same condition on Invoke. Paths and
// texts passed in are borrowed, while encoded or mapped texts come back as BSTRs that the caller
// frees.
template <class Base>
class ServerSlots : public Base {
 public:
  using Base::Base;
  STDMETHODIMP get_ScriptTimeout(LONG* out) override { return GetLong(this, "ScriptTimeout", out); }
  STDMETHODIMP put_ScriptTimeout(LONG v) override { return PutNamed(this, "ScriptTimeout", {LongArg(v)}); }
  // The new object arrives inside a variant; GetInterface asks it for IDispatch and gives the
  // caller a reference of its own. *out is nulled before the member runs, so a failed creation
  // leaves no stale pointer.
  STDMETHODIMP CreateObject(BSTR progId, IDispatch** out) override {
    return GetInterface(this, "CreateObject", {TextArg(progId)}, IID_IDispatch, reinterpret_cast<void**>(out));
  }
  STDMETHODIMP HTMLEncode(BSTR in, BSTR* out) override { return GetText(this, "HTMLEncode", {TextArg(in)}, out); }
  STDMETHODIMP MapPath(BSTR in, BSTR* out) override { return GetText(this, "MapPath", {TextArg(in)}, out); }
  STDMETHODIMP URLEncode(BSTR in, BSTR* out) override { return GetText(this, "URLEncode", {TextArg(in)}, out); }
  STDMETHODIMP URLPathEncode(BSTR in, BSTR* out) override { return GetText(this, "URLPathEncode", {TextArg(in)}, out); }
  STDMETHODIMP Execute(BSTR path) override { return CallNamed(this, "Execute", {TextArg(path)}, nullptr); }
  STDMETHODIMP Transfer(BSTR path) override { return CallNamed(this, "Transfer", {TextArg(path)}, nullptr); }
  // If the member answers with nothing or a null object, the slot fails with E_NOINTERFACE instead
  // of returning S_OK and a null pointer.
  STDMETHODIMP GetLastError(IASPError** out) override {
    return GetInterface(this, "GetLastError", {}, IID_IASPError, reinterpret_cast<void**>(out));
  }
};

// The session's and the application's values are their default member, Item.
template <class Base>
class SessionSlots : public Base {
 public:
  using Base::Base;
  // Converted to text even if the member returns a number, so 12 would arrive as "12".
  STDMETHODIMP get_SessionID(BSTR* out) override { return GetText(this, "SessionID", {}, out); }
  STDMETHODIMP get_Value(BSTR name, VARIANT* out) override { return GetVariant(this, "Item", {TextArg(name)}, out); }
  // Index first, value last: PutNamed marks the last argument as the new value, so exchanging the
  // two would store the name under the value.
  STDMETHODIMP put_Value(BSTR name, VARIANT v) override { return PutNamed(this, "Item", {TextArg(name), v}); }
  // Takes the same path as put_Value, with DISPATCH_PROPERTYPUT, so the member cannot tell a
  // reference assignment from a plain one.
  STDMETHODIMP putref_Value(BSTR name, VARIANT v) override { return PutNamed(this, "Item", {TextArg(name), v}); }
  STDMETHODIMP get_Timeout(LONG* out) override { return GetLong(this, "Timeout", out); }
  STDMETHODIMP put_Timeout(LONG v) override { return PutNamed(this, "Timeout", {LongArg(v)}); }
  STDMETHODIMP Abandon() override { return CallNamed(this, "Abandon", {}, nullptr); }
  STDMETHODIMP get_CodePage(LONG* out) override { return GetLong(this, "CodePage", out); }
  STDMETHODIMP put_CodePage(LONG v) override { return PutNamed(this, "CodePage", {LongArg(v)}); }
  STDMETHODIMP get_LCID(LONG* out) override { return GetLong(this, "LCID", out); }
  STDMETHODIMP put_LCID(LONG v) override { return PutNamed(this, "LCID", {LongArg(v)}); }
  STDMETHODIMP get_StaticObjects(IVariantDictionary** out) override {
    return GetInterface(this, "StaticObjects", {}, IID_IVariantDictionary, reinterpret_cast<void**>(out));
  }
  STDMETHODIMP get_Contents(IVariantDictionary** out) override {
    return GetInterface(this, "Contents", {}, IID_IVariantDictionary, reinterpret_cast<void**>(out));
  }
};

// Values go through Item as in SessionSlots. Lock and UnLock carry no arguments, so deciding who
// holds the lock is left to the object behind Invoke.
template <class Base>
class ApplicationSlots : public Base {
 public:
  using Base::Base;
  // A name the member refuses leaves *out as an empty variant, because GetVariant initialises it
  // first.
  STDMETHODIMP get_Value(BSTR name, VARIANT* out) override { return GetVariant(this, "Item", {TextArg(name)}, out); }
  STDMETHODIMP put_Value(BSTR name, VARIANT v) override { return PutNamed(this, "Item", {TextArg(name), v}); }
  STDMETHODIMP putref_Value(BSTR name, VARIANT v) override { return PutNamed(this, "Item", {TextArg(name), v}); }
  STDMETHODIMP Lock() override { return CallNamed(this, "Lock", {}, nullptr); }
  // The slot's name has a capital L; the member name looked up has not.
  STDMETHODIMP UnLock() override { return CallNamed(this, "Unlock", {}, nullptr); }
  STDMETHODIMP get_StaticObjects(IVariantDictionary** out) override {
    return GetInterface(this, "StaticObjects", {}, IID_IVariantDictionary, reinterpret_cast<void**>(out));
  }
  STDMETHODIMP get_Contents(IVariantDictionary** out) override {
    return GetInterface(this, "Contents", {}, IID_IVariantDictionary, reinterpret_cast<void**>(out));
  }
};

}  // namespace zemra::asp
