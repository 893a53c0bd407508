// Dispatch from the member tables: the runtime has no type libraries to read.
#include "frame/object_dispatch.h"

namespace zemra::frame {

using zemra::com::DispatchGetIDsOfNames;
using zemra::com::DispatchInvoke;
using zemra::com::InterfaceDesc;

HRESULT ObjectGetIDsOfNames(const ComponentIdentity&, const InterfaceDesc& desc, LPOLESTR* names, UINT count,
                            DISPID* ids) {
  return DispatchGetIDsOfNames(desc, names, count, ids);
}

HRESULT ObjectInvoke(const ComponentIdentity&, const InterfaceDesc& desc, void* self, DISPID dispid, REFIID riid,
                     WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  return DispatchInvoke(desc, self, dispid, riid, flags, params, result, excepInfo, argErr);
}

}  // namespace zemra::frame
