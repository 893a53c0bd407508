// HTML text for the pages: escaping of everything that comes from a request or a component, and the
// frame every page shares (UTF-8, one small style sheet, no scripts).
#pragma once

#include <string>

namespace zemra::host::pages {

// Returns the text with & < > " ' replaced by entities, safe in element content and quoted attributes.
std::string HtmlEscape(const std::string& text);

// Returns a whole document: `title` (escaped here) and `body`, which must be HTML already.
std::string HtmlPage(const std::string& title, const std::string& body);

}  // namespace zemra::host::pages
