// A scripting context over a live HTTP request, for a page component's OnStartPage: the request's
// server variables, TotalBytes from Content-Length and BinaryRead pulling the body as it arrives.
#pragma once

#include <string>

#include <httplib.h>

#include "platform/asp/memory_context.h"
#include "platform/com/com_ptr.h"

namespace zemra::host::pages {

using zemra::com::CComPtr;

// Returns a new context for the page at `scriptName`; its request reads `totalBytes` bytes of body
// through `reader`, which must stay usable until the context's last reference is gone.
CComPtr<asp::MemoryScriptingContext> MakeLiveContext(const httplib::Request& request, const std::string& scriptName,
                                                     long totalBytes, asp::BodyReader reader);

}  // namespace zemra::host::pages
