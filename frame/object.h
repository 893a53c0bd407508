// The object frame every component class gets: IUnknown (delegating when aggregated), IDispatch
// answered from the member table (Linux) or the registered type library (Windows), error-information
// support for its own interface, an empty connection-point container, and the free-threaded marshaler
// for the classes so marked.
//
// A component class T derives from its interface and supplies:
//   using Interface = IExport;                  // its dual interface
//   static const InterfaceDesc& Desc();         // the member table
//   static const ComponentIdentity& Identity();
// and implements the interface's own methods. ComObject<T> makes it a complete object.
#pragma once

#include <atomic>
#include <new>

#include "frame/definitions/identity.h"
#include "frame/module.h"
#include "frame/object_dispatch.h"
#include "platform/com/com_ptr.h"
#include "platform/com/free_threaded_marshaler.h"
#include "platform/com/unknown.h"

namespace zemra::frame {

using zemra::com::CComPtr;

// An enumerator over no connection points.
class EmptyConnectionPointEnum final : public IEnumConnectionPoints {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override { return count == 0 ? S_OK : S_FALSE; }
  STDMETHODIMP Reset() override { return S_OK; }
  STDMETHODIMP Clone(IEnumConnectionPoints** out) override;

 private:
  std::atomic<ULONG> m_refs{1};
};

template <class T>
class ComObject final : public T, public ISupportErrorInfo, public IConnectionPointContainer {
 public:
  using Interface = typename T::Interface;

  // Creates one object and asks it for riid. Aggregation is refused unless IUnknown is asked for.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) ComObject(outer);
    if (object == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = object->Construct();
    if (SUCCEEDED(hr)) hr = object->m_inner.QueryInterface(riid, ppv);
    object->m_inner.Release();  // drops the creation reference; a failed QueryInterface destroys it
    return hr;
  }

  // IUnknown of the interfaces: delegates to the controlling unknown.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_outer->QueryInterface(riid, ppv); }
  STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return Module::Instance().GetTypeInfo(T::Identity(), T::Desc(), out);
  }
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return ObjectGetIDsOfNames(T::Identity(), T::Desc(), names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) override {
    return ObjectInvoke(T::Identity(), T::Desc(), static_cast<Interface*>(this), dispid, riid, flags, params,
                        result, excepInfo, argErr);
  }

  // ISupportErrorInfo
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == *T::Desc().iid ? S_OK : S_FALSE;
  }

  // IConnectionPointContainer: the components raise no events.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) EmptyConnectionPointEnum;
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  STDMETHODIMP FindConnectionPoint(REFIID, IConnectionPoint** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return CONNECT_E_NOCONNECTION;
  }

 private:
  // The object's own (non-delegating) IUnknown: owns its lifetime.
  class Inner final : public IUnknown {
   public:
    explicit Inner(ComObject* owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->InnerQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_owner->m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
      ULONG n = --m_owner->m_refs;
      if (n == 0) delete m_owner;
      return n;
    }

   private:
    ComObject* m_owner;
  };

  explicit ComObject(IUnknown* outer) : m_inner(this), m_outer(outer != nullptr ? outer : &m_inner) {
    Module::Instance().Lock();
  }
  ~ComObject() {
    m_marshaler.Release();  // before the unlock, which may let the library go
    Module::Instance().Unlock();
  }

  HRESULT Construct() {
    if (T::Identity().aggregatesFreeThreadedMarshaler) {
      HRESULT hr = CoCreateFreeThreadedMarshaler(m_outer, &m_marshaler);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT InnerQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(&m_inner);
    } else if (riid == IID_IDispatch || riid == *T::Desc().iid) {
      *ppv = static_cast<Interface*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
      *ppv = static_cast<ISupportErrorInfo*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
      *ppv = static_cast<IConnectionPointContainer*>(this);
    } else if (riid == IID_IMarshal && m_marshaler != nullptr) {
      return m_marshaler->QueryInterface(riid, ppv);
    } else {
      return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
  }

  std::atomic<ULONG> m_refs{1};
  Inner m_inner;
  IUnknown* m_outer;
  CComPtr<IUnknown> m_marshaler;
};

}  // namespace zemra::frame
