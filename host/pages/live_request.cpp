// Filling the in-memory page objects from the live request.
#include "host/pages/live_request.h"

#include "host/pages/server_variables.h"

namespace zemra::host::pages {

using zemra::com::CComPtr;

// Builds a context in two steps: the request's server variables are copied in one by one, then the
// body's length and reader are handed over together. The reader is moved, so it belongs to the
// request object afterwards.
CComPtr<asp::MemoryScriptingContext> MakeLiveContext(const httplib::Request& request, const std::string& scriptName,
                                                     long totalBytes, asp::BodyReader reader) {
  CComPtr<asp::MemoryScriptingContext> context;
  context.Attach(new asp::MemoryScriptingContext);
  for (const auto& [name, value] : ServerVariables(request, scriptName))
    context->Request()->SetServerVariable(name, value);
  context->Request()->SetBodyReader(totalBytes, std::move(reader));
  return context;
}

}  // namespace zemra::host::pages
