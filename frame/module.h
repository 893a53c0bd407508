// The state one component library keeps: the count of live objects and class-factory locks that
// decides DllCanUnloadNow, and the cached type information, under one lock. The frame is linked
// into each library with hidden symbols, so every library has its own.
#pragma once

#include <mutex>

#include "platform/com/dispatch.h"

class Module {
 public:
  static Module& Instance();

  // One more (or one less) live object or factory lock.
  void Lock();
  void Unlock();
  long LockCount();

  // Returns the interface's type information, made on first use and kept while objects live.
  HRESULT GetTypeInfo(const InterfaceDesc& desc, ITypeInfo** out);

 private:
  std::mutex m_mutex;
  long m_locks = 0;
  ITypeInfo* m_typeInfo = nullptr;
};

// The absolute path of the library file this code was linked into.
std::string ThisLibraryPath();
