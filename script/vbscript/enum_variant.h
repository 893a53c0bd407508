// IEnumVARIANT, through which For Each walks a collection object (reached by DISPID_NEWENUM).
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace zemra::script::vbscript {

constexpr DISPID kDispidNewEnum = -4;

struct IEnumVARIANT : public IUnknown {
  STDMETHOD(Next)(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
  STDMETHOD(Skip)(ULONG celt) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumVARIANT** ppEnum) = 0;
};

// {00020404-0000-0000-C000-000000000046}
extern const IID IID_IEnumVARIANT;

}  // namespace zemra::script::vbscript
