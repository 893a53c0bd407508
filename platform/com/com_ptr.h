// CComPtr: one counted reference to an interface, released when it goes.
#pragma once

#include <utility>

#include "platform/com/unknown.h"

namespace zemra::com {

template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* p) : p(p) {  // NOLINT: takes a new reference, as ATL's does
    if (p != nullptr) p->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p) {}
  CComPtr(CComPtr&& other) noexcept : p(other.Detach()) {}
  CComPtr& operator=(CComPtr other) {
    std::swap(p, other.p);
    return *this;
  }
  ~CComPtr() { Release(); }

  // Drops the reference held, if any.
  void Release() {
    T* old = p;
    p = nullptr;
    if (old != nullptr) old->Release();
  }
  // Takes over a reference that the caller already owns.
  void Attach(T* other) {
    Release();
    p = other;
  }
  // Gives up the reference without releasing it.
  T* Detach() {
    T* old = p;
    p = nullptr;
    return old;
  }
  // Asks the held object for interface Q.
  template <class Q>
  HRESULT QueryInterface(REFIID iid, Q** out) const {
    return p->QueryInterface(iid, reinterpret_cast<void**>(out));
  }
  // The slot for an [out] parameter; the old reference is dropped first.
  T** operator&() {
    Release();
    return &p;
  }
  T* operator->() const { return p; }
  operator T*() const { return p; }

  T* p = nullptr;
};

}  // namespace zemra::com
