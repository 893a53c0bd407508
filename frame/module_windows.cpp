// The Windows side of the module: type information from the registered type library, the library
// path from the module handle that holds this code.
#include "frame/module.h"
#include "frame/windows/wide_path.h"
#include "platform/com/windows/wide_text.h"
#include "platform/com/com_ptr.h"

namespace zemra::frame {

using zemra::com::Utf8Of;

using zemra::com::CComPtr;
using zemra::com::GuidFromString;
using zemra::com::InterfaceDesc;

HRESULT LoadInterfaceTypeInfo(const ComponentIdentity& id, const InterfaceDesc& desc, ITypeInfo** out) {
  CComPtr<ITypeLib> library;
  HRESULT hr = LoadRegTypeLib(GuidFromString(id.libid), 1, 0, LOCALE_NEUTRAL, &library);
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(*desc.iid, out);
}

std::string ThisLibraryPath() { return Utf8Of(ThisLibraryPathW()); }

}  // namespace zemra::frame
