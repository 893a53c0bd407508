// The Windows build takes the platform's own COM and automation definitions (ole32, oleaut32 and
// the SDK's interface headers) where the Linux build has the runtime of this folder: HRESULT, GUID,
// BSTR, VARIANT, SAFEARRAY, IUnknown, IDispatch, ITypeInfo, the connection-point interfaces.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef NOGDI
#define NOGDI
#endif
#include <winsock2.h>  // before windows.h, so the old winsock.h never comes in
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstddef>
#include <cstdint>

