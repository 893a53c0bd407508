// The Windows side of the module: type information from the registered type library, the library
// path from the module handle that holds this code.
#include "frame/module.h"
#include "frame/windows/wide_path.h"
#include "platform/com/com_ptr.h"

namespace zemra::frame {

using zemra::com::CComPtr;
using zemra::com::GuidFromString;
using zemra::com::InterfaceDesc;

HRESULT LoadInterfaceTypeInfo(const ComponentIdentity& id, const InterfaceDesc& desc, ITypeInfo** out) {
  CComPtr<ITypeLib> library;
  HRESULT hr = LoadRegTypeLib(GuidFromString(id.libid), 1, 0, 0x409, &library);
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(*desc.iid, out);
}

std::string ThisLibraryPath() {
  std::wstring wide = ThisLibraryPathW();
  if (wide.empty()) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &narrow[0], size, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

}  // namespace zemra::frame
