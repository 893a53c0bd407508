// VARIANT helpers and the conversions between the scalar types that dispatch coerces to.
#include "platform/com/variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Reads text as a number: blanks around it allowed, optional sign, digits, optional fraction and
// exponent. False when the text is anything else.
bool ParseNumber(BSTR text, double* out) {
  // The grammar is checked by hand before strtod runs, because strtod alone would also take
  // hexadecimal, "inf" and "nan", and would ignore trailing text.
  std::string ascii;
  UINT n = SysStringLen(text);
  for (UINT i = 0; i < n; ++i) {
    OLECHAR c = text[i];
    // Must come before the narrowing cast, which would otherwise turn U+0131 into 0x31, the digit
    // 1.
    if (c > 0x7F) return false;
    ascii.push_back(static_cast<char>(c));
  }
  size_t b = ascii.find_first_not_of(" \t\r\n");
  // Empty or blank text is no number, so it ends as a type mismatch, unlike VT_EMPTY, which
  // AsDouble reads as 0.
  if (b == std::string::npos) return false;
  size_t e = ascii.find_last_not_of(" \t\r\n");
  ascii = ascii.substr(b, e - b + 1);
  const char* s = ascii.c_str();
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (s[i] == '.') {
    ++i;
    while (s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." and "-"
  // do not.
  if (digits == 0) return false;
  if (s[i] == 'e' || s[i] == 'E') {
    ++i;
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t expDigits = 0;
    while (s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // "12abc" stops at the a and is refused here.
  if (s[i] != '\0') return false;
  *out = std::strtod(s, nullptr);
  return true;
}

// Widens char by char, which is correct for ASCII only; the numbers and boolean words that Convert
// passes meet that.
BSTR BstrFromAscii(const std::string& text) {
  std::u16string wide(text.begin(), text.end());
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Rounds half to even, as automation does when it turns a double into an integer.
double RoundToEven(double v) { return std::nearbyint(v); }

// Reads the scalar value of a by-value variant as a double; false for a type that has none.
bool AsDouble(const VARIANT& v, double* out, HRESULT* hr) {
  switch (v.vt) {
    case VT_EMPTY: *out = 0; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_INT: *out = v.intVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    // Automation's true is -1, so a true boolean converted to VT_I4 gives -1 and not 1.
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return true;
    case VT_R8: *out = v.dblVal; return true;
    case VT_R4: *out = v.fltVal; return true;
    case VT_BSTR:
      if (!ParseNumber(v.bstrVal, out)) {
        *hr = DISP_E_TYPEMISMATCH;
        return false;
      }
      return true;
    default:
      *hr = DISP_E_TYPEMISMATCH;
      return false;
  }
}

// Copies a by-reference variant's target into a by-value variant (no ownership taken).
bool Dereference(const VARIANT& src, VARIANT* out) {
  // The result borrows the string or interface pointer of src without copying or counting it, so
  // it must not be cleared and is valid only as long as src is.
  VariantInit(out);
  if ((src.vt & VT_BYREF) == 0) {
    *out = src;
    return true;
  }
  VARTYPE base = src.vt & ~VT_BYREF;
  if (src.byref == nullptr) return false;
  out->vt = base;
  switch (base) {
    case VT_I2: out->iVal = *src.piVal; return true;
    case VT_I4: out->lVal = *src.plVal; return true;
    case VT_INT: out->intVal = *src.pintVal; return true;
    case VT_UI1: out->bVal = *src.pbVal; return true;
    case VT_BOOL: out->boolVal = *src.pboolVal; return true;
    case VT_R8: out->dblVal = *src.pdblVal; return true;
    case VT_BSTR: out->bstrVal = *src.pbstrVal; return true;
    case VT_UNKNOWN: out->punkVal = *src.ppunkVal; return true;
    case VT_DISPATCH: out->pdispVal = *src.ppdispVal; return true;
    case VT_VARIANT:
      // A reference to a variant is followed recursively, since the inner variant may itself be a
      // reference.
      if (src.pvarVal == nullptr) return false;
      return Dereference(*src.pvarVal, out);
    default: return false;
  }
}

std::string FormatDouble(double d) {
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3, and 12.0 prints as 12
  // without a point.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return buf;
}

// Converts a by-value src to vt into a fresh variant `out` (owning its string or reference).
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  // Starting from empty means that the error returns below leave nothing in out to free.
  VariantInit(out);
  // Even an unchanged type takes a real copy, because the caller will clear dest, which may be the
  // variant that src borrows from.
  if (src.vt == vt) return VariantCopy(out, &src);
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_NULL) {
    out->vt = VT_NULL;
    return S_OK;
  }
  // Null converts only to itself or to VT_EMPTY, both handled above; it never reads as 0 or as an
  // empty string.
  if (src.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  HRESULT hr = S_OK;
  double d = 0;
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_INT: {
      if (!AsDouble(src, &d, &hr)) return hr;
      double r = RoundToEven(d);
      double lo = vt == VT_I2 ? -32768.0 : -2147483648.0;
      double hi = vt == VT_I2 ? 32767.0 : 2147483647.0;
      // The check follows the rounding, so 32767.4 fits VT_I2 while 32767.5 rounds to 32768 and
      // overflows. Written as a negation it also catches NaN, and it keeps the casts below within
      // their defined range.
      if (!(r >= lo && r <= hi)) return DISP_E_OVERFLOW;
      out->vt = vt;
      if (vt == VT_I2) out->iVal = static_cast<SHORT>(r);
      else if (vt == VT_I4) out->lVal = static_cast<LONG>(r);
      else out->intVal = static_cast<INT>(r);
      return S_OK;
    }
    case VT_R8:
      if (!AsDouble(src, &d, &hr)) return hr;
      out->vt = VT_R8;
      out->dblVal = d;
      return S_OK;
    case VT_BOOL:
      if (src.vt == VT_BSTR) {
        std::u16string t(src.bstrVal, SysStringLen(src.bstrVal));
        // Folds only the ASCII letters of the text, so word has to be given in lower case.
        auto equalsNoCase = [&](const char* word) {
          size_t n = std::strlen(word);
          if (t.size() != n) return false;
          for (size_t i = 0; i < n; ++i) {
            OLECHAR c = t[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<OLECHAR>(c - 'A' + 'a');
            if (c != static_cast<OLECHAR>(word[i])) return false;
          }
          return true;
        };
        if (equalsNoCase("true")) {
          out->vt = VT_BOOL;
          out->boolVal = VARIANT_TRUE;
          return S_OK;
        }
        if (equalsNoCase("false")) {
          out->vt = VT_BOOL;
          out->boolVal = VARIANT_FALSE;
          return S_OK;
        }
      }
      // Text that is neither word is read as a number: "5" is true, "0" is false and "yes" is a
      // type mismatch.
      if (!AsDouble(src, &d, &hr)) return hr;
      out->vt = VT_BOOL;
      out->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VT_BSTR: {
      std::string text;
      switch (src.vt) {
        // An empty source still allocates a string, of length zero.
        case VT_EMPTY: break;
        case VT_I2: text = std::to_string(src.iVal); break;
        case VT_I4: text = std::to_string(src.lVal); break;
        case VT_INT: text = std::to_string(src.intVal); break;
        case VT_UI1: text = std::to_string(src.bVal); break;
        case VT_R8: text = FormatDouble(src.dblVal); break;
        case VT_R4: text = FormatDouble(src.fltVal); break;
        case VT_BOOL:
          if (flags & VARIANT_ALPHABOOL) text = src.boolVal ? "True" : "False";
          else text = src.boolVal ? "-1" : "0";
          break;
        default: return DISP_E_TYPEMISMATCH;
      }
      out->vt = VT_BSTR;
      out->bstrVal = BstrFromAscii(text);
      if (out->bstrVal == nullptr) {
        // Resets the type so that a failed result does not claim to hold a string.
        out->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
      }
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      IUnknown* unk = src.vt == VT_UNKNOWN ? src.punkVal : src.pdispVal;
      // A null interface pointer converts as null, as there is no object to query.
      if (unk == nullptr) {
        out->vt = vt;
        out->punkVal = nullptr;
        return S_OK;
      }
      void* p = nullptr;
      // The reference that QueryInterface counted passes to out, so no AddRef follows. Whatever
      // failure code the object returns is reported as a type mismatch.
      hr = unk->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      out->vt = vt;
      out->punkVal = static_cast<IUnknown*>(p);
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

void VariantInit(VARIANT* v) {
  // The old content is overwritten without being read, which suits raw memory; on a variant that
  // owns something it would leak, so VariantClear is the call there.
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  // A by-reference variant only points at its caller's storage, so nothing is freed for it.
  if ((v->vt & VT_BYREF) == 0) {
    // VT_ARRAY is a flag combined with an element type, so it needs a bit test before the switch
    // on whole values.
    if (v->vt & VT_ARRAY) {
      SafeArrayDestroy(v->parray);
    } else {
      switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
          if (v->punkVal != nullptr) v->punkVal->Release();
          break;
        default: break;
      }
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  // Without this exit, clearing dest would free the very content about to be copied.
  if (dest == src) return S_OK;
  VariantClear(dest);
  VARIANT copy = *src;
  // A by-reference source is copied as the pointer alone, so both variants then refer to the same
  // target.
  if ((src->vt & VT_BYREF) == 0) {
    if (src->vt & VT_ARRAY) {
      SAFEARRAY* sa = src->parray;
      if (sa != nullptr) {
        SAFEARRAY* dup = SafeArrayCreateVector(VT_UI1, sa->rgsabound[0].lLbound, sa->rgsabound[0].cElements);
        // Here, as with a failed string copy, dest has been cleared and not yet assigned, so it
        // stays VT_EMPTY.
        if (dup == nullptr) return E_OUTOFMEMORY;
        if (sa->rgsabound[0].cElements != 0)
          std::memcpy(dup->pvData, sa->pvData, sa->rgsabound[0].cElements * sa->cbElements);
        copy.parray = dup;
      }
    } else if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
      copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal != nullptr) {
      // Balances the Release that VariantClear will do on the copy.
      src->punkVal->AddRef();
    }
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  VARIANT byValue;
  // byValue may borrow from src, so it is never cleared in this function.
  if (!Dereference(*src, &byValue)) return DISP_E_BADVARTYPE;
  VARIANT result;
  // Converting into a separate result leaves dest untouched on failure and lets src be read to the
  // end when both are the same variant.
  HRESULT hr = Convert(byValue, flags, vt, &result);
  if (FAILED(hr)) return hr;
  VariantClear(dest);  // src may be dest: byValue no longer needs it
  *dest = result;
  return S_OK;
}
