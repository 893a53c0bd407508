// Copying values and moving them across the automation boundary.
#include "script/vbscript/value.h"

#include <cstring>

namespace zemra::script::vbscript {

Value::Value(const Value& other)
    : m_type(other.m_type),
      m_int(other.m_int),
      m_double(other.m_double),
      m_string(other.m_string),
      m_bytes(other.m_bytes),
      m_object(other.m_object) {
  if (other.m_array) m_array = std::make_unique<ArrayData>(*other.m_array);
}

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  Value copy(other);
  *this = std::move(copy);
  return *this;
}

Value::~Value() = default;

Value Value::Null() {
  Value v;
  v.m_type = VType::Null;
  return v;
}
Value Value::Integer(int16_t x) {
  Value v;
  v.m_type = VType::Integer;
  v.m_int = x;
  return v;
}
Value Value::Long(int32_t x) {
  Value v;
  v.m_type = VType::Long;
  v.m_int = x;
  return v;
}
Value Value::Single(float x) {
  Value v;
  v.m_type = VType::Single;
  v.m_double = x;
  return v;
}
Value Value::Double(double x) {
  Value v;
  v.m_type = VType::Double;
  v.m_double = x;
  return v;
}
Value Value::Date(double x) {
  Value v;
  v.m_type = VType::Date;
  v.m_double = x;
  return v;
}
Value Value::String(std::u16string x) {
  Value v;
  v.m_type = VType::String;
  v.m_string = std::move(x);
  return v;
}
Value Value::Boolean(bool x) {
  Value v;
  v.m_type = VType::Boolean;
  v.m_int = x ? 1 : 0;
  return v;
}
Value Value::Byte(uint8_t x) {
  Value v;
  v.m_type = VType::Byte;
  v.m_int = x;
  return v;
}
Value Value::Error(int32_t scode) {
  Value v;
  v.m_type = VType::Error;
  v.m_int = scode;
  return v;
}
Value Value::Object(IDispatch* object) {
  Value v;
  v.m_type = VType::Object;
  v.m_object = object;
  return v;
}
Value Value::Array(std::unique_ptr<ArrayData> array) {
  Value v;
  v.m_type = VType::Array;
  v.m_array = std::move(array);
  return v;
}
Value Value::Bytes(std::string bytes) {
  Value v;
  v.m_type = VType::ByteArray;
  v.m_bytes = std::move(bytes);
  return v;
}

bool Value::IsNumeric() const {
  switch (m_type) {
    case VType::Integer:
    case VType::Long:
    case VType::Single:
    case VType::Double:
    case VType::Date:
    case VType::Boolean:
    case VType::Byte:
      return true;
    default:
      return false;
  }
}

HRESULT Value::ToVariant(VARIANT* out) const {
  VariantInit(out);
  switch (m_type) {
    case VType::Empty: return S_OK;
    case VType::Null: out->vt = VT_NULL; return S_OK;
    case VType::Integer: out->vt = VT_I2; out->iVal = integer(); return S_OK;
    case VType::Long: out->vt = VT_I4; out->lVal = lng(); return S_OK;
    case VType::Single: out->vt = VT_R4; out->fltVal = static_cast<float>(m_double); return S_OK;
    case VType::Double: out->vt = VT_R8; out->dblVal = m_double; return S_OK;
    case VType::Date: out->vt = VT_DATE; out->dblVal = m_double; return S_OK;
    case VType::Boolean: out->vt = VT_BOOL; out->boolVal = boolean() ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case VType::Byte: out->vt = VT_UI1; out->bVal = static_cast<BYTE>(m_int); return S_OK;
    case VType::Error: out->vt = VT_ERROR; out->scode = scode(); return S_OK;
    case VType::String: {
      BSTR s = SysAllocStringLen(m_string.data(), static_cast<UINT>(m_string.size()));
      if (s == nullptr) return E_OUTOFMEMORY;
      out->vt = VT_BSTR;
      out->bstrVal = s;
      return S_OK;
    }
    case VType::Object:
      out->vt = VT_DISPATCH;
      out->pdispVal = m_object.p;
      if (m_object.p != nullptr) m_object.p->AddRef();
      return S_OK;
    case VType::ByteArray: {
      SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(m_bytes.size()));
      if (sa == nullptr) return E_OUTOFMEMORY;
      void* data = nullptr;
      SafeArrayAccessData(sa, &data);
      if (!m_bytes.empty()) std::memcpy(data, m_bytes.data(), m_bytes.size());
      SafeArrayUnaccessData(sa);
      out->vt = VT_ARRAY | VT_UI1;
      out->parray = sa;
      return S_OK;
    }
    case VType::Array:
      return DISP_E_TYPEMISMATCH;
  }
  return DISP_E_BADVARTYPE;
}

HRESULT Value::FromVariant(const VARIANT& in, Value* out) {
  const bool byRef = (in.vt & VT_BYREF) != 0;
  const VARTYPE vt = in.vt & ~VT_BYREF;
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
      CComPtr<IDispatch> dispatch;
      if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return DISP_E_TYPEMISMATCH;
      *out = Object(dispatch);
      return S_OK;
    }
    case VT_ARRAY | VT_UI1: {
      SAFEARRAY* sa = byRef ? *in.pparray : in.parray;
      std::string bytes;
      if (sa != nullptr && sa->cDims == 1) {
        void* data = nullptr;
        SafeArrayAccessData(sa, &data);
        bytes.assign(static_cast<const char*>(data), sa->rgsabound[0].cElements);
        SafeArrayUnaccessData(sa);
      }
      *out = Bytes(std::move(bytes));
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace zemra::script::vbscript
