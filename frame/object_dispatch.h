// IDispatch of a component object: names and calls answered from the member table on Linux, from
// the registered type library on Windows (object_dispatch_linux.cpp, object_dispatch_windows.cpp).
#pragma once

#include "frame/definitions/identity.h"
#include "platform/com/dispatch.h"

namespace zemra::frame {

using zemra::com::InterfaceDesc;

// Maps a member name and its parameter names to DISPIDs without regard to case.
HRESULT ObjectGetIDsOfNames(const ComponentIdentity& id, const InterfaceDesc& desc, LPOLESTR* names, UINT count,
                            DISPID* ids);

// Calls a member of `self` (the object's own interface) by DISPID with the automation arguments:
// the member's own status code, or the dispatch failure (unknown member, argument count, coercion).
HRESULT ObjectInvoke(const ComponentIdentity& id, const InterfaceDesc& desc, void* self, DISPID dispid, REFIID riid,
                     WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace zemra::frame
