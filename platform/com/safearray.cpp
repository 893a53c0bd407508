// One-dimensional safe arrays of bytes: the header and the data in one allocation.
#include <cstdlib>
#include <new>

#include "platform/com/variant.h"

// Allocates the array header and its bytes as one block, with pvData pointing just past the
// header, so a single free releases both. Reading or writing the bytes goes through a lock count
// that AccessData raises and UnaccessData lowers. Destroying the array is refused until that count
// is back at zero.
constexpr USHORT kFeatureStatic = 0x0002;

// Element types other than VT_UI1 give a null result. The data bytes are not cleared, so the
// caller must fill them.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  if (vt != VT_UI1) return nullptr;
  void* block = std::malloc(sizeof(SAFEARRAY) + cElements);
  if (block == nullptr) return nullptr;
  auto* sa = static_cast<SAFEARRAY*>(block);
  sa->cDims = 1;
  sa->fFeatures = kFeatureStatic;
  sa->cbElements = 1;
  sa->cLocks = 0;
  sa->pvData = static_cast<char*>(block) + sizeof(SAFEARRAY);
  sa->rgsabound[0].cElements = cElements;
  sa->rgsabound[0].lLbound = lLbound;
  return sa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  if (psa->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  std::free(psa);
  return S_OK;
}

// Each successful call needs one matching SafeArrayUnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (psa == nullptr || psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
  // Dimensions count from 1, not 0.
  if (nDim != 1) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

// The upper bound is inclusive: 5 elements from lower bound 0 give 4, and an empty array gives -1,
// one below its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plUbound = psa->rgsabound[0].lLbound + static_cast<LONG>(psa->rgsabound[0].cElements) - 1;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }
