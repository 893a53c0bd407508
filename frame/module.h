// The state one component library keeps: the count of live objects and class-factory locks that
// decides DllCanUnloadNow, and the cached type information, under one lock. The frame is linked
// into each library with hidden symbols, so every library has its own.
#pragma once

#include <mutex>
#include <string>

#include "frame/definitions/identity.h"
#include "platform/com/dispatch.h"

namespace zemra::frame {

using zemra::com::InterfaceDesc;

class Module {
 public:
  static Module& Instance();

  // One more (or one less) live object or factory lock.
  void Lock();
  void Unlock();
  long LockCount();

  // Returns the interface's type information, made on first use and kept while objects live: built
  // from the member table on Linux, read from the registered type library (by library identifier,
  // version 1.0) on Windows.
  HRESULT GetTypeInfo(const ComponentIdentity& id, const InterfaceDesc& desc, ITypeInfo** out);

 private:
  std::mutex m_mutex;
  long m_locks = 0;
  ITypeInfo* m_typeInfo = nullptr;
};

// Makes the type information of a component's interface (module_linux.cpp, module_windows.cpp).
HRESULT LoadInterfaceTypeInfo(const ComponentIdentity& id, const InterfaceDesc& desc, ITypeInfo** out);

// The absolute path of the library file this code was linked into.
std::string ThisLibraryPath();

}  // namespace zemra::frame
