// The frame every page of the host shares (UTF-8, one small style sheet, no scripts); the text in it is
// escaped with the page objects' HtmlEncode (platform/asp/html_encode.h).
#pragma once

#include <string>

#include "platform/asp/html_encode.h"

namespace zemra::host::pages {

// Returns a whole document: `title` (escaped here) and `body`, which must be HTML already.
std::string HtmlPage(const std::string& title, const std::string& body);

}  // namespace zemra::host::pages
