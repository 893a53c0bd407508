// IDispatch answered from a member table.
#include "platform/com/dispatch.h"

#include <vector>

namespace zemra::com {

namespace {

// Only a-z is folded, so letters outside ASCII must match exactly.
char16_t Fold(char16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 'a' + 'A') : c; }

// Null equals nothing, not even another null, so a parameter without a name can't be looked up.
bool EqualsNoCase(const OLECHAR* a, const OLECHAR* b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a != 0 && *b != 0) {
    if (Fold(*a) != Fold(*b)) return false;
    ++a, ++b;
  }
  // The loop stops at the first terminator, so this is true only if both strings ended together:
  // "Add" against "Add2" compares 0 with '2' and fails.
  return *a == *b;
}

// Only the last parameter is examined, so a table that puts its retval elsewhere would have it
// counted as an input.
const ParamDesc* Retval(const MemberDesc& m) {
  if (m.paramCount > 0 && (m.params[m.paramCount - 1].flags & PARAMFLAG_FRETVAL)) return &m.params[m.paramCount - 1];
  return nullptr;
}

}  // namespace

int InputParamCount(const MemberDesc& m) { return m.paramCount - (Retval(m) != nullptr ? 1 : 0); }

const MemberDesc* FindMember(const InterfaceDesc& desc, DISPID dispid, INVOKEKIND kind) {
  for (UINT i = 0; i < desc.memberCount; ++i)
    if (desc.members[i].dispid == dispid && desc.members[i].kind == kind) return &desc.members[i];
  return nullptr;
}

HRESULT DispatchGetIDsOfNames(const InterfaceDesc& desc, LPOLESTR* names, UINT count, DISPID* ids) {
  if (names == nullptr || ids == nullptr) return E_POINTER;
  if (count == 0) return S_OK;
  // Every slot is set before the search, so the early return below still leaves defined values.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const MemberDesc* member = nullptr;
  for (UINT i = 0; i < desc.memberCount && member == nullptr; ++i)
    if (EqualsNoCase(desc.members[i].name, names[0])) member = &desc.members[i];
  if (member == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = member->dispid;
  HRESULT hr = S_OK;
  for (UINT n = 1; n < count; ++n) {
    // A parameter's DISPID is its zero-based position in the table row. An unknown name doesn't
    // end the loop, so later names are still resolved.
    int found = -1;
    for (int p = 0; p < member->paramCount; ++p)
      if (EqualsNoCase(member->params[p].name, names[n])) found = p;
    if (found < 0) hr = DISP_E_UNKNOWNNAME;
    else ids[n] = found;
  }
  return hr;
}

HRESULT DispatchInvoke(const InterfaceDesc& desc, void* self, DISPID dispid, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &none;

  const MemberDesc* member = nullptr;
  // A put flag takes precedence over the others, and both put flags look for an INVOKE_PROPERTYPUT
  // row.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    member = FindMember(desc, dispid, INVOKE_PROPERTYPUT);
  } else {
    if (flags & DISPATCH_METHOD) member = FindMember(desc, dispid, INVOKE_FUNC);
    if (member == nullptr && (flags & DISPATCH_PROPERTYGET)) member = FindMember(desc, dispid, INVOKE_PROPERTYGET);
  }
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;

  if (member->kind == INVOKE_PROPERTYPUT) {
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTOPTIONAL;
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }

  int inputs = InputParamCount(*member);
  if (static_cast<int>(params->cArgs) != inputs) return DISP_E_BADPARAMCOUNT;

  std::vector<VARIANT> args(static_cast<size_t>(inputs));
  for (auto& a : args) VariantInit(&a);
  auto clearArgs = [&] {
    for (auto& a : args) VariantClear(&a);
  };
  for (int i = 0; i < inputs; ++i) {
    // Callers pass arguments last first: with two inputs, i = 0 reads rgvarg[1] and i = 1 reads
    // rgvarg[0].
    UINT position = params->cArgs - 1 - static_cast<UINT>(i);
    HRESULT hr = VariantChangeType(&args[i], &params->rgvarg[position], 0, member->params[i].vt);
    if (FAILED(hr)) {
      // Slots not yet converted are still empty from VariantInit, so clearing the whole vector is
      // valid at any point in the loop.
      clearArgs();
      // The index refers to the caller's reversed array, not to the declared order.
      if (argErr != nullptr) *argErr = position;
      return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    }
  }

  VARIANT out;
  VariantInit(&out);
  HRESULT hr = member->call(self, args.data(), &out);
  // The coerced arguments end here, so a thunk must copy any string it wants to keep.
  clearArgs();
  if (result != nullptr) {
    // The old value is released first, so the caller must pass an initialised VARIANT. The plain
    // copy then hands over ownership of `out`, which is why it isn't cleared on this path.
    VariantClear(result);
    *result = out;
  } else {
    VariantClear(&out);
  }
  return hr;
}

}  // namespace zemra::com
