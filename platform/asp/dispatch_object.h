// The IUnknown half of every page object, and the type information it does not have: one
// interface besides IUnknown and IDispatch, a thread-safe reference count that deletes the
// object at zero. Subclasses answer GetIDsOfNames and Invoke.
#pragma once

#include <atomic>

#include "platform/com/unknown.h"

namespace zemra::asp {

template <class Iface>
class DispatchObject : public Iface {
 public:
  explicit DispatchObject(const IID& iid) : m_iid(iid) {}
  virtual ~DispatchObject() = default;

  // Hands out Iface for IUnknown, IDispatch and the object's own interface identifier.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid) {
      *ppv = static_cast<Iface*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  // Deletes the object when the last reference goes.
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  // No type information: names are resolved by GetIDsOfNames alone.
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (n != nullptr) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

  // Returns the current count, for tests that check nothing is left held.
  ULONG RefCount() const { return m_refs.load(); }

 private:
  IID m_iid;
  std::atomic<ULONG> m_refs{1};
};

}  // namespace zemra::asp
