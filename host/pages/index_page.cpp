// "/": where the pages are.
#include "host/pages/html.h"
#include "host/pages/pages.h"

namespace zemra::host::pages {

// Registers a handler that captures nothing and builds the same fixed page for each GET, so it
// needs no settings.
void AddIndexPage(httplib::Server& server) {
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(HtmlPage("zemra", "<h1>zemra</h1>\n<ul>\n<li><a href=\"/upload\">Upload files</a></li>\n</ul>\n"),
                         "text/html; charset=utf-8");
  });
}

}  // namespace zemra::host::pages
