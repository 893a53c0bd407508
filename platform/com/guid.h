// GUIDs: the identifiers of classes, interfaces and type libraries, with the "{...}" text form
// that the class registry stores.
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include "platform/com/types.h"

#ifndef _WIN32
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#endif  // _WIN32

namespace zemra::com {

// Returns the GUID written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, any case),
// or nothing when the text is not one.
std::optional<GUID> ParseGuid(const std::string& text);

// Returns the registry form: upper-case hexadecimal in braces.
std::string FormatGuid(REFGUID guid);

// Builds a GUID from its text at compile-time call sites; aborts on a malformed literal.
GUID GuidFromString(const char* text);

}  // namespace zemra::com

#ifndef _WIN32
// On Windows these come from the platform's uuid library.
extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IEnumConnectionPoints;
extern const IID IID_IConnectionPoint;
extern const IID IID_IMarshal;
extern const IID IID_ITypeInfo;
extern const CLSID CLSID_InProcFreeMarshaler;
extern const CLSID CLSID_PSDispatch;
#endif  // _WIN32
