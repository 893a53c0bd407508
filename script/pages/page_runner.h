// Runs one script page: reads its source, picks the engine of its language, builds the intrinsic
// objects over the request, runs the code under the watchdog, ends the page for the components
// (OnEndPage, release) and gives the response. An error ends in a 500 page that shows no source or
// stack; the log names the file and line, and only `showDetails` puts the message on the page.
#pragma once

#include <string>

#include "platform/asp/page_state.h"
#include "platform/asp/script_request.h"
#include "platform/asp/script_response.h"
#include "script/pages/site.h"
#include "script/pages/watchdog.h"

namespace zemra::script {

// What every page of one server shares.
struct PageEnvironment {
  const Site* site;
  asp::SessionStore* sessions;
  asp::ApplicationState* application;
  Watchdog* watchdog;
  long scriptTimeoutSeconds = 90;
  std::string defaultLanguage = "VBScript";  // of a page without a LANGUAGE directive
  std::string sessionCookie = "ZEMRASESSIONID";
  std::string uploadFolder;  // where Server.UploadedFile looks; "" finds nothing
};

struct PageCall {
  std::string file;     // real path of the page
  std::string urlPath;  // "/sub/page.asp"
  asp::RequestParts request;
  bool showDetails = false;  // the error's text on the error page (a developer on loopback)
};

asp::ResponseOutput RunScriptPage(const PageEnvironment& environment, PageCall call);

}  // namespace zemra::script
