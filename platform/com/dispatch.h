// Table-driven dispatch: a component interface describes its members once (names, DISPIDs,
// parameters with types and directions, help texts, and a thunk that calls the method-table
// entry), and IDispatch and ITypeInfo are answered from that table.
#pragma once

#include "platform/com/typeinfo.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace zemra::com {

// One declared parameter. `vt` is the automation type (VT_BSTR, VT_I4, VT_INT, VT_UNKNOWN); `flags`
// are PARAMFLAG_ values: FIN for [in], NONE for a parameter declared without direction, FOUT|FRETVAL
// for the result. A null name stands for an unnamed parameter (a property put's value).
struct ParamDesc {
  const OLECHAR* name;
  VARTYPE vt;
  USHORT flags;
};

// Calls one member on `self` (the component's own interface pointer) with the input arguments
// already coerced to their declared types, in declared order. A member with a result stores it
// in `result` (its vt set by the thunk); the thunk returns the method's status code.
typedef HRESULT (*MemberThunk)(void* self, VARIANT* args, VARIANT* result);

struct MemberDesc {
  DISPID dispid;
  const OLECHAR* name;
  INVOKEKIND kind;
  const ParamDesc* params;  // every declared parameter, the retval last
  SHORT paramCount;
  const OLECHAR* helpText;  // null when the member has none
  MemberThunk call;
};

struct InterfaceDesc {
  const OLECHAR* name;  // "IExport"
  const IID* iid;
  const OLECHAR* helpText;  // "IExport Interface"
  const MemberDesc* members;
  UINT memberCount;
};

// Maps names (the first is the member, the rest its parameters) to DISPIDs without regard to case.
// Unknown names give DISP_E_UNKNOWNNAME with DISPID_UNKNOWN in their slots.
HRESULT DispatchGetIDsOfNames(const InterfaceDesc& desc, LPOLESTR* names, UINT count, DISPID* ids);

// Invokes a member: picks the method or property accessor by DISPID and flags, checks the count,
// coerces each argument (given in reverse order, by value or by reference) to its declared type and
// calls the thunk. Returns DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH (or
// DISP_E_OVERFLOW, with *argErr at the argument), DISP_E_NONAMEDARGS, DISP_E_PARAMNOTOPTIONAL, or
// the member's own status code.
HRESULT DispatchInvoke(const InterfaceDesc& desc, void* self, DISPID dispid, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

// Returns a new type description of the interface, answering from the table, or E_OUTOFMEMORY.
HRESULT CreateDispatchTypeInfo(const InterfaceDesc& desc, ITypeInfo** out);

// Finds a member by DISPID and kind; null when there is none.
const MemberDesc* FindMember(const InterfaceDesc& desc, DISPID dispid, INVOKEKIND kind);

// Number of [in] (and direction-less) parameters of a member, the retval not counted.
int InputParamCount(const MemberDesc& member);

}  // namespace zemra::com
