// The empty connection-point enumerator.
#include "frame/object.h"

namespace zemra::frame {

// Serves callers that list connection points with an enumerator that has none, and that deletes
// itself when its last reference goes.
STDMETHODIMP EmptyConnectionPointEnum::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IEnumConnectionPoints) {
    *ppv = static_cast<IEnumConnectionPoints*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) EmptyConnectionPointEnum::Release() {
  // Copied because m_refs is gone after the delete.
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP EmptyConnectionPointEnum::Next(ULONG count, IConnectionPoint** points, ULONG* fetched) {
  if (count > 0 && points == nullptr) return E_POINTER;
  if (fetched != nullptr) *fetched = 0;
  // A request for none is met in full; Next(5) delivers 0, fewer than asked, hence S_FALSE.
  return count == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP EmptyConnectionPointEnum::Clone(IEnumConnectionPoints** out) {
  if (out == nullptr) return E_POINTER;
  *out = new (std::nothrow) EmptyConnectionPointEnum;
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace zemra::frame
