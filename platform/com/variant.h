// VARIANT, the safe array of bytes, and the argument blocks of IDispatch::Invoke, with the usual
// helpers. Conversions follow the automation rules: rounding to even, DISP_E_OVERFLOW when a value
// does not fit, DISP_E_TYPEMISMATCH when it cannot be read as the target type.
#pragma once

#ifdef _WIN32
#include "platform/com/windows/sdk.h"
#include "platform/com/bstr.h"
#else

#include "platform/com/bstr.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_USERDEFINED = 29,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    INT intVal;
    UINT uintVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    INT* pintVal;
    PVOID byref;
    struct {
      PVOID pvRecord;
      PVOID pRecInfo;
    } brecVal;  // keeps the Windows size of 24 bytes on 64-bit
  };
};
typedef VARIANT VARIANTARG;

struct DISPPARAMS {
  VARIANTARG* rgvarg;  // arguments in reverse order
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;

// Sets vt to VT_EMPTY.
void VariantInit(VARIANT* v);
// Frees what the variant owns (string, reference, array) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Makes dest a deep copy of src (dest is cleared first).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts src (by value or by reference) to type vt into dest; dest may be src. The types handled are
// VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_INT, VT_BOOL, VT_R8, VT_BSTR, and VT_UNKNOWN/VT_DISPATCH between each
// other. Text parses as a number with blanks around it allowed; a boolean becomes "True"/"False" with
// VARIANT_ALPHABOOL and "-1"/"0" otherwise.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// A one-dimensional array of vt elements (only VT_UI1 is supported), or null when memory runs out.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
UINT SafeArrayGetDim(SAFEARRAY* psa);

#endif  // _WIN32

namespace zemra::com {

// Owns one VARIANT and clears it when it goes.
class CComVariant : public VARIANT {
 public:
  CComVariant() { VariantInit(this); }
  CComVariant(const CComVariant& other) {
    VariantInit(this);
    VariantCopy(this, const_cast<VARIANT*>(static_cast<const VARIANT*>(&other)));
  }
  CComVariant& operator=(const CComVariant& other) {
    if (this != &other) VariantCopy(this, const_cast<VARIANT*>(static_cast<const VARIANT*>(&other)));
    return *this;
  }
  explicit CComVariant(LONG value) {
    VariantInit(this);
    vt = VT_I4;
    lVal = value;
  }
  explicit CComVariant(const OLECHAR* text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
  }
  ~CComVariant() { VariantClear(this); }
  HRESULT Clear() { return VariantClear(this); }
  HRESULT ChangeType(VARTYPE to) { return VariantChangeType(this, this, 0, to); }
};

}  // namespace zemra::com
