// The page's Server: CreateObject by ProgID through the class registry (a class with page hooks gets
// OnStartPage with the page's scripting context at creation and OnEndPage when the page ends; every
// object made here is released then), HTMLEncode, URLEncode, MapPath and ScriptTimeout, and two
// members of the host's own: UploadedFile(name), the path of a plain file that an upload saved, or "";
// GetComponentError(), the reason the last component call on this page gave for its failure.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/asp/automation_object.h"
#include "platform/asp/html_encode.h"
#include "platform/asp/page_object_slots.h"
#include "platform/asp/page_objects.h"
#include "platform/com/com_ptr.h"

namespace zemra::asp {

using zemra::com::CComPtr;

// The description of the error information on this thread ("" when none): what the component
// called last left as the reason of its failure result. It is left in place.
std::string ComponentError();

struct ServerHooks {
  // The file path of a page-relative or site-absolute path; false (with a reason) when it leads out.
  std::function<bool(const std::string& path, std::string* file, std::string* why)> mapPath;
  std::function<long()> scriptTimeout;          // seconds
  std::function<void(long)> setScriptTimeout;   // seconds
  // The path of the upload folder's plain file `name`, "" when there is none by that name.
  std::function<std::string(const std::string& name)> uploadedFile;
};

class ScriptServer final : public ServerSlots<AutomationObject<IServer>> {
 public:
  explicit ScriptServer(ServerHooks hooks);
  ~ScriptServer() override;
  // The context that OnStartPage receives; not held (the context holds this object).
  void SetContext(IScriptingContext* context) { m_context = context; }
  // Calls OnEndPage on the objects with hooks, newest first, and releases every object made.
  void EndPage();

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  HRESULT CreateObject(const std::string& progId, VARIANT* result, CallFailure* failure);

  struct Made {
    CComPtr<IDispatch> object;
    bool hooks;
  };
  ServerHooks m_hooks;
  IScriptingContext* m_context = nullptr;
  std::vector<Made> m_made;
};

}  // namespace zemra::asp
