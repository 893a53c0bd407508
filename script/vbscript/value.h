// The values a VBScript program computes with: the variant types of the automation runtime (their
// type numbers are VARTYPEs, so VarType answers with them directly), held in a form that is cheap
// to copy inside the interpreter and turned into a VARIANT only where it crosses IDispatch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"

namespace zemra::script::vbscript {

using zemra::com::CComPtr;

// VarType numbers of the values the engine makes.
enum class VType : uint16_t {
  kEmpty = VT_EMPTY,
  kNull = VT_NULL,
  kInteger = VT_I2,
  kLong = VT_I4,
  kSingle = VT_R4,
  kDouble = VT_R8,
  kDate = VT_DATE,
  kString = VT_BSTR,
  kObject = VT_DISPATCH,
  kError = VT_ERROR,
  kBoolean = VT_BOOL,
  kByte = VT_UI1,
  kArray = VT_ARRAY | VT_VARIANT,
  kByteArray = VT_ARRAY | VT_UI1,  // what BinaryRead gives and BinaryWrite takes
};

class Value;

// A VBScript array: any number of dimensions, each from 0 to its upper bound, elements in
// row-major order. Arrays are values: copying a Value copies its array.
struct ArrayData {
  std::vector<int32_t> upper;  // upper bound of each dimension (-1 for an empty dimension)
  std::vector<Value> items;
  bool fixed = false;  // declared with bounds (Dim a(3)): ReDim refuses it
};

class Value {
 public:
  Value() = default;
  Value(const Value& other);
  Value(Value&& other) noexcept = default;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept = default;
  ~Value();

  static Value Null();
  static Value Integer(int16_t v);
  static Value Long(int32_t v);
  static Value Single(float v);
  static Value Double(double v);
  static Value Date(double v);
  static Value String(std::u16string v);
  static Value Boolean(bool v);
  static Value Byte(uint8_t v);
  static Value Error(int32_t scode);
  // An object reference; null is Nothing. Takes a new reference.
  static Value Object(IDispatch* object);
  static Value Array(std::unique_ptr<ArrayData> array);
  static Value Bytes(std::string bytes);

  VType Type() const { return m_type; }
  bool IsEmpty() const { return m_type == VType::kEmpty; }
  bool IsNull() const { return m_type == VType::kNull; }
  bool IsObject() const { return m_type == VType::kObject; }
  bool IsArray() const { return m_type == VType::kArray; }
  bool IsString() const { return m_type == VType::kString; }
  // True for the numeric types, Boolean and Date (what arithmetic takes directly).
  bool IsNumeric() const;

  int16_t AsInteger() const { return static_cast<int16_t>(m_int); }
  int32_t AsLong() const { return static_cast<int32_t>(m_int); }
  double AsDouble() const { return m_double; }
  bool AsBoolean() const { return m_int != 0; }
  const std::u16string& AsString() const { return m_string; }
  IDispatch* AsObject() const { return m_object.p; }
  ArrayData* AsArray() const { return m_array.get(); }
  int32_t AsScode() const { return static_cast<int32_t>(m_int); }
  const std::string& AsBytes() const { return m_bytes; }

  // Copies this value into a VARIANT the caller owns (arrays become SAFEARRAYs where the runtime has
  // them: arrays of bytes; other arrays fail with DISP_E_TYPEMISMATCH).
  HRESULT ToVariant(VARIANT* out) const;
  // Reads a VARIANT (by value or by reference) into a Value.
  static HRESULT FromVariant(const VARIANT& in, Value* out);

 private:
  VType m_type = VType::kEmpty;
  int64_t m_int = 0;
  double m_double = 0;
  std::u16string m_string;
  std::string m_bytes;
  CComPtr<IDispatch> m_object;
  std::unique_ptr<ArrayData> m_array;
};

}  // namespace zemra::script::vbscript
