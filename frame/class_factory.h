// The class factory of a library's one class, and the four entry points every component library
// exports. A library's module file says ZEMRA_COMPONENT_ENTRY_POINTS(Export) and nothing else.
#pragma once

#include "frame/object.h"
#include "frame/registration.h"

namespace zemra::frame {

using zemra::com::GuidFromString;

template <class T>
class ClassFactory final : public IClassFactory {
 public:
  // The one factory of the library; it lives as long as the library is loaded.
  static ClassFactory& Instance() {
    static ClassFactory factory;
    return factory;
  }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is static, so references do not count; LockServer does.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return ComObject<T>::CreateInstance(outer, riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) Module::Instance().Lock();
    else Module::Instance().Unlock();
    return S_OK;
  }
};

// The four entry points use the platform's calling convention; on Windows the module definition
// file exports them under their plain names, on Linux the version script does.
#ifdef _WIN32
#define ZEMRA_EXPORT extern "C"
#else
#define ZEMRA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#define ZEMRA_COMPONENT_ENTRY_POINTS(Class)                                                                    \
  ZEMRA_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {                                                      \
    return zemra::frame::Module::Instance().LockCount() == 0 ? S_OK : S_FALSE;                                 \
  }                                                                                                            \
  ZEMRA_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {             \
    if (ppv == nullptr) return E_POINTER;                                                                      \
    *ppv = nullptr;                                                                                            \
    if (clsid != zemra::com::GuidFromString(Class::Identity().clsid)) return CLASS_E_CLASSNOTAVAILABLE;        \
    return zemra::frame::ClassFactory<Class>::Instance().QueryInterface(riid, ppv);                            \
  }                                                                                                            \
  ZEMRA_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer() { return zemra::frame::RegisterServer(Class::Identity()); } \
  ZEMRA_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer() { return zemra::frame::UnregisterServer(Class::Identity()); }

}  // namespace zemra::frame
