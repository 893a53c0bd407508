// A base for the page objects that script reaches by name: reference counting, GetIDsOfNames from a
// small member list (names without regard to case) and Invoke handed to one Call with the arguments
// in script order. A method asked for as a property answers DISP_E_MEMBERNOTFOUND, as table-driven
// dispatch does, so a script engine can tell methods from properties.
#pragma once

#include <string>
#include <vector>

#include "platform/asp/dispatch_object.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace zemra::asp {

enum class MemberKind { kMethod, kProperty };

struct AutomationMember {
  const char* name;  // ASCII
  DISPID id;
  MemberKind kind;
};

// The arguments of one call, in script order, by-reference variants already followed.
class CallArgs {
 public:
  explicit CallArgs(DISPPARAMS* params);
  size_t Count() const { return m_args.size(); }
  const VARIANT& operator[](size_t i) const { return *m_args[i]; }
  // The argument as UTF-8 text ("" when missing, empty or null); false when it is no text or number.
  bool Text(size_t i, std::string* out) const;
  // The argument as a 32-bit number; false when it cannot be read as one.
  bool Number(size_t i, long* out) const;
  // The argument as a truth value (numbers: not 0; texts "true"/"false" without regard to case).
  bool Truth(size_t i, bool* out) const;

 private:
  std::vector<const VARIANT*> m_args;
};

// Fills `result` with a new text; S_OK or E_OUTOFMEMORY.
HRESULT TextResult(const std::string& utf8, VARIANT* result);

// A failure that the script sees with a text: the HRESULT and what went wrong.
struct CallFailure {
  HRESULT hr = S_OK;
  std::string text;
};

class AutomationObjectBase {
 public:
  virtual ~AutomationObjectBase() = default;

 protected:
  HRESULT FindIds(const std::vector<AutomationMember>& members, LPOLESTR* names, UINT count, DISPID* ids) const;
  HRESULT DoInvoke(const std::vector<AutomationMember>& members, DISPID id, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* info);
  // One member: `put` for a property put (the value is the last argument). Returns the status;
  // a failure with text fills `failure->text`.
  virtual HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) = 0;
};

template <class Iface>
class AutomationObject : public DispatchObject<Iface>, protected AutomationObjectBase {
 public:
  AutomationObject(const IID& iid, std::vector<AutomationMember> members)
      : DispatchObject<Iface>(iid), m_members(std::move(members)) {}
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return FindIds(m_members, names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                      UINT*) override {
    return DoInvoke(m_members, id, flags, params, result, info);
  }

 private:
  std::vector<AutomationMember> m_members;
};

}  // namespace zemra::asp
