// HTML encoding: Server.HTMLEncode of the page objects, and what the page host's own pages escape
// every request or component text with.
#pragma once

#include <string>

namespace zemra::asp {

// Returns the text with & < > " ' replaced by entities, safe in element content and quoted attributes.
std::string HtmlEncode(const std::string& text);

}  // namespace zemra::asp
