// Dispatch through the registered type library, as the platform's own dual interfaces do: the
// type information maps names, checks and coerces the arguments and calls the method-table entry.
#include "frame/module.h"
#include "frame/object_dispatch.h"
#include "platform/com/com_ptr.h"

namespace zemra::frame {

using zemra::com::CComPtr;
using zemra::com::InterfaceDesc;

HRESULT ObjectGetIDsOfNames(const ComponentIdentity& id, const InterfaceDesc& desc, LPOLESTR* names, UINT count,
                            DISPID* ids) {
  CComPtr<ITypeInfo> info;
  HRESULT hr = Module::Instance().GetTypeInfo(id, desc, &info);
  if (FAILED(hr)) return hr;
  return DispGetIDsOfNames(info, names, count, ids);
}

HRESULT ObjectInvoke(const ComponentIdentity& id, const InterfaceDesc& desc, void* self, DISPID dispid, REFIID riid,
                     WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  CComPtr<ITypeInfo> info;
  HRESULT hr = Module::Instance().GetTypeInfo(id, desc, &info);
  if (FAILED(hr)) return hr;
  return info->Invoke(self, dispid, flags, params, result, excepInfo, argErr);
}

}  // namespace zemra::frame
