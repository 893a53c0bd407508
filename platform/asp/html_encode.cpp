// HTML encoding; see html_encode.h.
#include "platform/asp/html_encode.h"

namespace zemra::asp {

// Escapes in one pass over the input, so the ampersands it writes are not escaped again; bytes of
// multi-byte UTF-8 characters pass through unchanged.
std::string HtmlEncode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace zemra::asp
