// Within one process an interface pointer is valid on every thread, so "marshaling" is handing the
// pointer over as it is; cross-process marshaling is not offered.
#include "platform/com/free_threaded_marshaler.h"

#include <atomic>
#include <new>

namespace {

// One allocation with two COM faces. Inner counts references on this object, while Marshal passes
// its IUnknown calls to the outer object, as aggregation requires.
class FreeThreadedMarshaler {
 public:
  explicit FreeThreadedMarshaler(IUnknown* outer) : m_outer(outer) {}

  // The inner unknown: owns the object's lifetime and hands out IMarshal.
  class Inner final : public IUnknown {
   public:
    explicit Inner(FreeThreadedMarshaler* owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
      if (ppv == nullptr) return E_POINTER;
      if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
      } else if (riid == IID_IMarshal) {
        *ppv = static_cast<IMarshal*>(&m_owner->m_marshal);
      } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
      }
      // The count goes up on the interface being returned: for IUnknown that is this object's own
      // count, for IMarshal the outer object's.
      static_cast<IUnknown*>(*ppv)->AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_owner->m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
      ULONG n = --m_owner->m_refs;
      // Deleting the owner also destroys this Inner, which is a member of it, so only the local
      // `n` may be used afterwards.
      if (n == 0) delete m_owner;
      return n;
    }

   private:
    FreeThreadedMarshaler* m_owner;
  };

  // IMarshal: its IUnknown delegates to the controlling object.
  class Marshal final : public IMarshal {
   public:
    explicit Marshal(FreeThreadedMarshaler* owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
      // Asking the outer object preserves COM identity: a query for IUnknown here gives the same
      // answer as one on the outer object.
      return m_owner->m_outer->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->m_outer->Release(); }
    STDMETHODIMP GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* pCid) override {
      if (pCid == nullptr) return E_POINTER;
      *pCid = CLSID_InProcFreeMarshaler;
      return S_OK;
    }
    STDMETHODIMP GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* pSize) override {
      if (pSize == nullptr) return E_POINTER;
      *pSize = static_cast<DWORD>(sizeof(void*) + sizeof(DWORD));
      return S_OK;
    }
    STDMETHODIMP MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
    // MarshalInterface writes nothing to a stream, so there is nothing to undo.
    STDMETHODIMP ReleaseMarshalData(IStream*) override { return S_OK; }
    STDMETHODIMP DisconnectObject(DWORD) override { return S_OK; }

   private:
    FreeThreadedMarshaler* m_owner;
  };

  // Held without AddRef. The outer object normally owns the inner one, and a counted reference
  // back would keep both alive forever.
  IUnknown* m_outer;
  // The initial one is the reference returned by CoCreateFreeThreadedMarshaler.
  std::atomic<ULONG> m_refs{1};
  Inner m_inner{this};
  Marshal m_marshal{this};
};

}  // namespace

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** ppunkMarshal) {
  if (ppunkMarshal == nullptr) return E_POINTER;
  *ppunkMarshal = nullptr;
  // An outer object is required because Marshal forwards to it without a null check.
  if (outer == nullptr) return E_INVALIDARG;
  auto* ftm = new (std::nothrow) FreeThreadedMarshaler(outer);
  if (ftm == nullptr) return E_OUTOFMEMORY;
  *ppunkMarshal = &ftm->m_inner;
  return S_OK;
}
