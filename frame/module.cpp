// Module counts and the type-information cache.
#include "frame/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

Module& Module::Instance() {
  static Module module;
  return module;
}

void Module::Lock() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_locks;
}

void Module::Unlock() {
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

HRESULT Module::GetTypeInfo(const InterfaceDesc& desc, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_typeInfo == nullptr) {
    HRESULT hr = CreateDispatchTypeInfo(desc, &m_typeInfo);
    if (FAILED(hr)) return hr;
  }
  m_typeInfo->AddRef();
  *out = m_typeInfo;
  return S_OK;
}

std::string ThisLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) == 0 || info.dli_fname == nullptr) return "";
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}
