// The answer of Request.BinaryRead, shared by the page host's request and the in-memory one.
#pragma once

#include "platform/com/variant.h"

namespace zemra::asp {

// Hands out the bytes read into `sa` (got of them, from its start): `count` becomes got and
// `result` the byte array, which has no data when got is 0 (that tells the caller the body has
// ended). Returns S_OK.
inline HRESULT GiveBytesRead(SAFEARRAY* sa, long got, VARIANT* count, VARIANT* result) {
  sa->rgsabound[0].cElements = static_cast<ULONG>(got);
  if (got == 0) sa->pvData = nullptr;
  VariantClear(count);
  count->vt = VT_I4;
  count->lVal = static_cast<LONG>(got);  // no more than the count asked, itself a LONG
  result->vt = VT_ARRAY | VT_UI1;
  result->parray = sa;
  return S_OK;
}

}  // namespace zemra::asp
