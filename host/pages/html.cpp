// Escaping and the shared page frame.
#include "host/pages/html.h"

namespace zemra::host::pages {

// Joins fixed markup, the encoded title and the body into one string that a handler can send as it
// is. The body goes in unchanged, because encoding it here would show its tags as text, so a
// caller must run request text through asp::HtmlEncode before building it into the body. A title
// such as "a & b" must come in unencoded, or its ampersand would be encoded twice.
std::string HtmlPage(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         asp::HtmlEncode(title) +
         "</title>\n<style>\n"
         "body { font-family: sans-serif; margin: 2em auto; max-width: 60em; padding: 0 1em; color: #222; }\n"
         "h1 { font-size: 1.5em; }\n"
         "label { display: block; margin: 0.6em 0; }\n"
         "label span { display: inline-block; min-width: 6em; }\n"
         "input[type=text] { width: 24em; }\n"
         "table { border-collapse: collapse; margin: 1em 0; }\n"
         "th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }\n"
         "th { background: #eee; }\n"
         "td.value { white-space: pre-wrap; max-width: 24em; overflow-wrap: anywhere; }\n"
         "td.size { white-space: nowrap; text-align: right; }\n"
         ".note { color: #555; }\n"
         ".failed { color: #a00; }\n"
         "</style>\n</head>\n<body>\n" +
         body + "</body>\n</html>\n";
}

}  // namespace zemra::host::pages
