// The page hooks' state: counted references to a page's five request objects, held from a
// successful OnStartPage until OnEndPage.
#pragma once

#include "platform/asp/page_objects.h"

class PageContext {
 public:
  PageContext() = default;
  PageContext(const PageContext&) = delete;
  PageContext& operator=(const PageContext&) = delete;
  // Drops whatever is still held: application, server, session, response, request.
  ~PageContext();

  // Takes the five page objects from the scripting context `piUnk`. E_POINTER for null; on any
  // failure returns that call's code and holds nothing. A second call without End first drops
  // what the first took before it takes the new objects.
  HRESULT Start(IUnknown* piUnk);
  // Clears `started` and releases request, response, server, session, application.
  void End();

  bool started = false;
  IRequest* request = nullptr;
  IResponse* response = nullptr;
  ISessionObject* session = nullptr;
  IServer* server = nullptr;
  IApplicationObject* application = nullptr;
};
