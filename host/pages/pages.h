// The pages of `zemra serve`, each in a file of its own; a new page adds itself here.
#pragma once

#include <httplib.h>

#include "host/pages/page_settings.h"

namespace zemra::host::pages {

// Adds the form and the receiving page of an upload at /upload (upload_page.cpp).
void AddUploadPage(httplib::Server& server, const PageSettings& settings);

// Adds "/" with links to the pages (index_page.cpp).
void AddIndexPage(httplib::Server& server);

// Adds every page.
inline void AddPages(httplib::Server& server, const PageSettings& settings) {
  AddIndexPage(server);
  AddUploadPage(server, settings);
}

}  // namespace zemra::host::pages
