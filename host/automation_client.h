// The host's side of automation: create an object by ProgID and call its members by name through
// IDispatch, as a page script would. Every failure comes back as an HRESULT with a one-line text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"

namespace zemra::host {

using zemra::com::CComPtr;
using zemra::com::CComVariant;

// One failed step: the HRESULT and what a person should read about it.
struct AutomationError {
  HRESULT hr;
  std::string message;
};

class DispatchObject {
 public:
  // Creates an object of the class registered under progId.
  static std::optional<DispatchObject> Create(const std::string& progId, AutomationError* error);

  // True when the object has a member of that name.
  bool HasMember(const std::string& name) const;
  // Calls a method or reads a property (arguments in declared order; texts are coerced by the
  // object's dispatch to the declared types). The result is VT_EMPTY for a member without one.
  HRESULT Call(const std::string& member, const std::vector<CComVariant>& args, CComVariant* result,
               AutomationError* error) const;
  // Writes a property.
  HRESULT Put(const std::string& member, const CComVariant& value, AutomationError* error) const;

  IDispatch* Get() const { return m_dispatch; }

 private:
  HRESULT FindMember(const std::string& name, DISPID* id, AutomationError* error) const;
  HRESULT InvokeRaw(const std::string& member, WORD flags, std::vector<CComVariant> args, bool put,
                    CComVariant* result, AutomationError* error) const;

  CComPtr<IDispatch> m_dispatch;
};

// A text argument: UTF-8 in, a BSTR variant out.
CComVariant TextArgument(const std::string& utf8);

// One result as a line of output: integers in decimal, texts as UTF-8, a null text as "".
// Returns nothing for a member without result.
std::optional<std::string> ResultText(const VARIANT& v);
// The same as a JSON value: numbers, strings, null for a null text.
std::optional<std::string> ResultJson(const VARIANT& v);

// The meaning of an HRESULT the runtime gives, in a few words ("unknown member", ...); "" if none.
std::string DescribeHResult(HRESULT hr);
// "0x8002000E"
std::string HexHResult(HRESULT hr);

}  // namespace zemra::host
