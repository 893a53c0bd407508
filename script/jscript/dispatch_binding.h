// Automation objects as ECMAScript objects inside duktape, and values between VARIANT and script.
// An object becomes a Proxy over a callable target: reading a member is a property get through
// Invoke (a method comes back as a function that invokes it), writing one a property put, calling
// the object its default member; a name the object does not know goes to its default member with
// the name as argument (Session["user"], Request.Form["title"]). A failing HRESULT is thrown as an
// Error whose `number` is the HRESULT (negative, as JScript shows it) and `description` its text.
#pragma once

#include <duktape.h>

#include <atomic>

#include "platform/com/variant.h"

namespace zemra::script::jscript {

// Makes the handler that every wrapped object shares; call once per heap before PushDispatch. Once
// `stop` is set, every member access throws.
void InstallDispatchBinding(duk_context* ctx, const std::atomic<bool>* stop);

// Pushes a script object for `object`, holding one reference that its finalizer releases; pushes
// null for a null object.
void PushDispatch(duk_context* ctx, IDispatch* object);

// Pushes the script value of `v`: texts as strings (a null text as null), numbers, booleans, empty as
// undefined, null as null, objects wrapped, byte arrays as Uint8Array; dates and others as their text.
void PushVariant(duk_context* ctx, const VARIANT& v);

// Fills `out` (initialised, owned by the caller) from the value at `index`: strings as texts, whole
// numbers in 32 bits as VT_I4 and others as VT_R8, booleans, undefined as empty, null as null, a
// wrapped object as its IDispatch, a buffer or typed array as VT_ARRAY|VT_UI1. Other script objects
// give DISP_E_TYPEMISMATCH.
HRESULT ScriptToVariant(duk_context* ctx, duk_idx_t index, VARIANT* out);

// The script line of an error thrown by ThrowHResult; 0 for other values.
int ThrownLine(duk_context* ctx, duk_idx_t index);

// Throws a script Error for `hr` (from a member named `member`), with the EXCEPINFO's text when the
// object gave one. Does not return.
[[noreturn]] void ThrowHResult(duk_context* ctx, HRESULT hr, const char* member, const EXCEPINFO* info);

}  // namespace zemra::script::jscript
