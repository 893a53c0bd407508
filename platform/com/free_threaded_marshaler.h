// The free-threaded marshaler: an aggregatable object whose IMarshal tells a caller that the
// object may be used from any thread in the process without a proxy.
#pragma once

#ifdef _WIN32
#include "platform/com/windows/sdk.h"
#else

#include "platform/com/unknown.h"

// Creates the marshaler aggregated by `outer` and returns its inner (non-delegating) IUnknown.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** ppunkMarshal);

#endif  // _WIN32
