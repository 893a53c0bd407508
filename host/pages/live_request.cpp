// Filling the in-memory page objects from the live request.
#include "host/pages/live_request.h"

#include "host/pages/server_variables.h"

CComPtr<MemoryScriptingContext> MakeLiveContext(const httplib::Request& request, const std::string& scriptName,
                                                long totalBytes, BodyReader reader) {
  CComPtr<MemoryScriptingContext> context;
  context.Attach(new MemoryScriptingContext);
  for (const auto& [name, value] : ServerVariables(request, scriptName))
    context->Request()->SetServerVariable(name, value);
  context->Request()->SetBodyReader(totalBytes, std::move(reader));
  return context;
}
