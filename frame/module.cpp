// Module counts and the type-information cache.
#include "frame/module.h"

namespace zemra::frame {

using zemra::com::InterfaceDesc;

// Counts what keeps the library in use and hands out one cached type information, dropped when the
// count falls to zero and made again on the next request.
Module& Module::Instance() {
  static Module module;
  return module;
}

void Module::Lock() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_locks;
}

void Module::Unlock() {
  // Carries the pointer out of the locked block, so that Release never runs while m_mutex is held.
  ITypeInfo* release = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_locks == 0) {
      release = m_typeInfo;
      m_typeInfo = nullptr;
    }
  }
  if (release != nullptr) release->Release();
}

long Module::LockCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_locks;
}

HRESULT Module::GetTypeInfo(const ComponentIdentity& id, const InterfaceDesc& desc, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_typeInfo == nullptr) {
    HRESULT hr = LoadInterfaceTypeInfo(id, desc, &m_typeInfo);
    if (FAILED(hr)) return hr;
  }
  // This reference is the caller's; the cache keeps its own.
  m_typeInfo->AddRef();
  *out = m_typeInfo;
  return S_OK;
}

}  // namespace zemra::frame
