// BSTR: length-prefixed, NUL-terminated UTF-16 strings owned by whoever holds them.
// The length prefix counts bytes, as on Windows, so SysStringLen is O(1) and embedded NULs survive.
#pragma once

#ifdef _WIN32
#include "platform/com/windows/sdk.h"
#include <string>
#else

#include <string>

#include "platform/com/types.h"

// Returns a new BSTR holding `text` up to its NUL, or null for a null argument or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// Returns a new BSTR of `length` characters copied from `text` (uninitialised, but terminated, when
// `text` is null), or null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Returns a new BSTR of `length` bytes copied from `bytes`.
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
// Returns the length in characters (0 for null).
UINT SysStringLen(BSTR text);
// Returns the length in bytes (0 for null).
UINT SysStringByteLen(BSTR text);
// Number of BSTRs allocated and not yet freed in this library; tests use it to show nothing leaks.
long SysOutstandingStrings();

#endif  // _WIN32

namespace zemra::com {

// Owns one BSTR and frees it when it goes.
class CComBSTR {
 public:
  CComBSTR() = default;
  explicit CComBSTR(const OLECHAR* text) : m_str(SysAllocString(text)) {}
  explicit CComBSTR(const std::basic_string<OLECHAR>& text)
      : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  CComBSTR(const CComBSTR&) = delete;
  CComBSTR& operator=(const CComBSTR&) = delete;
  CComBSTR(CComBSTR&& other) noexcept : m_str(other.Detach()) {}
  ~CComBSTR() { SysFreeString(m_str); }

  // Gives up ownership and returns the string.
  BSTR Detach() {
    BSTR s = m_str;
    m_str = nullptr;
    return s;
  }
  // Frees the held string and returns the slot for an [out] parameter.
  BSTR* operator&() {
    SysFreeString(m_str);
    m_str = nullptr;
    return &m_str;
  }
  operator BSTR() const { return m_str; }
  UINT Length() const { return SysStringLen(m_str); }

  BSTR m_str = nullptr;
};

}  // namespace zemra::com
