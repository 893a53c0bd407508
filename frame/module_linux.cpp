// The Linux side of the module: type information from the member table, the library path by dladdr.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "frame/module.h"

namespace zemra::frame {

using zemra::com::CreateDispatchTypeInfo;
using zemra::com::InterfaceDesc;

HRESULT LoadInterfaceTypeInfo(const ComponentIdentity&, const InterfaceDesc& desc, ITypeInfo** out) {
  return CreateDispatchTypeInfo(desc, out);
}

std::string ThisLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) == 0 || info.dli_fname == nullptr) return "";
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

}  // namespace zemra::frame
