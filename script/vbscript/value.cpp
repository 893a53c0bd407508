// Copying values and moving them across the automation boundary.
#include "script/vbscript/value.h"

#include <cstring>

namespace zemra::script::vbscript {

using zemra::com::CComPtr;

// Copies member by member except for the array, which a unique_ptr cannot copy: it gets a new
// ArrayData, and nested arrays are duplicated the same way because items holds Values. An object
// is not duplicated; both values then refer to the same one.
Value::Value(const Value& other)
    : m_type(other.m_type),
      m_int(other.m_int),
      m_double(other.m_double),
      m_string(other.m_string),
      m_bytes(other.m_bytes),
      m_object(other.m_object) {
  if (other.m_array) m_array = std::make_unique<ArrayData>(*other.m_array);
}

// Builds the full copy before touching this value. A failed allocation therefore leaves the old
// value intact, and assigning an element of this value's own array to it works, since the element
// is copied before the array that holds it is destroyed.
Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  Value copy(other);
  *this = std::move(copy);
  return *this;
}

Value::~Value() = default;

Value Value::Null() {
  Value v;
  v.m_type = VType::kNull;
  return v;
}
// The whole-number types, Boolean and Error keep their payload in m_int; Single, Double and Date
// keep theirs in m_double. The As accessors do not convert between the two, so AsDouble on
// Integer(5) gives 0.
Value Value::Integer(int16_t x) {
  Value v;
  v.m_type = VType::kInteger;
  v.m_int = x;
  return v;
}
Value Value::Long(int32_t x) {
  Value v;
  v.m_type = VType::kLong;
  v.m_int = x;
  return v;
}
// Widening to double is exact, so ToVariant can narrow it back to the same float.
Value Value::Single(float x) {
  Value v;
  v.m_type = VType::kSingle;
  v.m_double = x;
  return v;
}
Value Value::Double(double x) {
  Value v;
  v.m_type = VType::kDouble;
  v.m_double = x;
  return v;
}
Value Value::Date(double x) {
  Value v;
  v.m_type = VType::kDate;
  v.m_double = x;
  return v;
}
Value Value::String(std::u16string x) {
  Value v;
  v.m_type = VType::kString;
  v.m_string = std::move(x);
  return v;
}
// True is held as 1, not as the automation value -1: AsLong on it gives 1, and only ToVariant
// turns it into VARIANT_TRUE.
Value Value::Boolean(bool x) {
  Value v;
  v.m_type = VType::kBoolean;
  v.m_int = x ? 1 : 0;
  return v;
}
Value Value::Byte(uint8_t x) {
  Value v;
  v.m_type = VType::kByte;
  v.m_int = x;
  return v;
}
Value Value::Error(int32_t scode) {
  Value v;
  v.m_type = VType::kError;
  v.m_int = scode;
  return v;
}
// A null pointer still makes a kObject value, so IsObject is true for Nothing. The caller keeps
// its own reference and must release it as before.
Value Value::Object(IDispatch* object) {
  Value v;
  v.m_type = VType::kObject;
  v.m_object = object;
  return v;
}
Value Value::Array(std::unique_ptr<ArrayData> array) {
  Value v;
  v.m_type = VType::kArray;
  v.m_array = std::move(array);
  return v;
}
Value Value::Bytes(std::string bytes) {
  Value v;
  v.m_type = VType::kByteArray;
  v.m_bytes = std::move(bytes);
  return v;
}

// Empty, Null and strings are left out, even a string such as "12". Error is left out too,
// although its code sits in m_int.
bool Value::IsNumeric() const {
  switch (m_type) {
    case VType::kInteger:
    case VType::kLong:
    case VType::kSingle:
    case VType::kDouble:
    case VType::kDate:
    case VType::kBoolean:
    case VType::kByte:
      return true;
    default:
      return false;
  }
}

// Initializes out without clearing it, so a VARIANT that still owns a string or object would leak
// it. On failure out stays VT_EMPTY, because the type is set only once its payload exists.
HRESULT Value::ToVariant(VARIANT* out) const {
  VariantInit(out);
  switch (m_type) {
    case VType::kEmpty: return S_OK;
    case VType::kNull: out->vt = VT_NULL; return S_OK;
    case VType::kInteger: out->vt = VT_I2; out->iVal = AsInteger(); return S_OK;
    case VType::kLong: out->vt = VT_I4; out->lVal = AsLong(); return S_OK;
    case VType::kSingle: out->vt = VT_R4; out->fltVal = static_cast<float>(m_double); return S_OK;
    case VType::kDouble: out->vt = VT_R8; out->dblVal = m_double; return S_OK;
    case VType::kDate: out->vt = VT_DATE; out->dblVal = m_double; return S_OK;
    case VType::kBoolean: out->vt = VT_BOOL; out->boolVal = AsBoolean() ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case VType::kByte: out->vt = VT_UI1; out->bVal = static_cast<BYTE>(m_int); return S_OK;
    case VType::kError: out->vt = VT_ERROR; out->scode = AsScode(); return S_OK;
    case VType::kString: {
      // The explicit length keeps zero characters inside the string, which a terminator-based copy
      // would cut off.
      BSTR s = SysAllocStringLen(m_string.data(), static_cast<UINT>(m_string.size()));
      if (s == nullptr) return E_OUTOFMEMORY;
      out->vt = VT_BSTR;
      out->bstrVal = s;
      return S_OK;
    }
    case VType::kObject:
      out->vt = VT_DISPATCH;
      out->pdispVal = m_object.p;
      // The VARIANT gets a reference of its own, which the caller's VariantClear releases. Nothing
      // crosses as VT_DISPATCH with a null pointer, not as VT_EMPTY.
      if (m_object.p != nullptr) m_object.p->AddRef();
      return S_OK;
    case VType::kByteArray: {
      SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(m_bytes.size()));
      if (sa == nullptr) return E_OUTOFMEMORY;
      void* data = nullptr;
      SafeArrayAccessData(sa, &data);
      // An empty value still yields an array, with zero elements; there is nothing to copy and the
      // data pointer may then be null.
      if (!m_bytes.empty()) std::memcpy(data, m_bytes.data(), m_bytes.size());
      SafeArrayUnaccessData(sa);
      out->vt = VT_ARRAY | VT_UI1;
      out->parray = sa;
      return S_OK;
    }
    case VType::kArray:
      return DISP_E_TYPEMISMATCH;
  }
  return DISP_E_BADVARTYPE;
}

// Copies what it reads, so the caller still owns and clears in. With VT_BYREF | VT_I4 (0x4003) the
// flag is stripped to select case 3, and byRef then picks plVal over lVal. On failure *out keeps
// its former value.
HRESULT Value::FromVariant(const VARIANT& in, Value* out) {
  const bool byRef = (in.vt & VT_BYREF) != 0;
  const VARTYPE vt = in.vt & ~VT_BYREF;
  // A reference to a whole VARIANT carries its real type one level down, so the inner one is read
  // instead.
  if (byRef && vt == VT_VARIANT) return FromVariant(*in.pvarVal, out);
  switch (vt) {
    case VT_EMPTY: *out = Value(); return S_OK;
    case VT_NULL: *out = Null(); return S_OK;
    case VT_I2: *out = Integer(byRef ? *in.piVal : in.iVal); return S_OK;
    case VT_I4: *out = Long(byRef ? *in.plVal : in.lVal); return S_OK;
    case VT_INT: *out = Long(byRef ? *in.pintVal : in.intVal); return S_OK;
    case VT_UINT: *out = Double(in.uintVal); return S_OK;
    case VT_R4: *out = Single(in.fltVal); return S_OK;
    case VT_R8: *out = Double(byRef ? *in.pdblVal : in.dblVal); return S_OK;
    case VT_DATE: *out = Date(byRef ? *in.pdblVal : in.dblVal); return S_OK;
    case VT_BOOL: *out = Boolean((byRef ? *in.pboolVal : in.boolVal) != 0); return S_OK;
    case VT_UI1: *out = Byte(byRef ? *in.pbVal : in.bVal); return S_OK;
    case VT_ERROR: *out = Error(in.scode); return S_OK;
    case VT_BSTR: {
      // A null BSTR counts as an empty string by automation convention. SysStringLen gives the
      // stored length, so embedded zeros survive.
      BSTR s = byRef ? *in.pbstrVal : in.bstrVal;
      *out = String(s == nullptr ? std::u16string() : std::u16string(s, SysStringLen(s)));
      return S_OK;
    }
    case VT_DISPATCH:
      *out = Object(byRef ? *in.ppdispVal : in.pdispVal);
      return S_OK;
    case VT_UNKNOWN: {
      IUnknown* unknown = byRef ? *in.ppunkVal : in.punkVal;
      if (unknown == nullptr) {
        *out = Object(nullptr);
        return S_OK;
      }
      // Script can use an object only through IDispatch, so one without it is a type mismatch.
      // This pointer holds the reference from QueryInterface and drops it on return, after the
      // Value has taken its own.
      CComPtr<IDispatch> dispatch;
      if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return DISP_E_TYPEMISMATCH;
      *out = Object(dispatch);
      return S_OK;
    }
    case VT_ARRAY | VT_UI1: {
      SAFEARRAY* sa = byRef ? *in.pparray : in.parray;
      std::string bytes;
      // Only a one-dimensional array is read; a null one or one with more dimensions gives an
      // empty byte string and still succeeds. The lower bound does not matter, since data points
      // at the first element.
      if (sa != nullptr && sa->cDims == 1) {
        void* data = nullptr;
        SafeArrayAccessData(sa, &data);
        bytes.assign(static_cast<const char*>(data), sa->rgsabound[0].cElements);
        SafeArrayUnaccessData(sa);
      }
      *out = Bytes(std::move(bytes));
      return S_OK;
    }
    // Arrays of VARIANT end here as well, so script arrays cross in neither direction.
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace zemra::script::vbscript
