// The CGI server variables of a live request, as a page's Request object offers them
// (REQUEST_METHOD, CONTENT_TYPE, CONTENT_LENGTH, QUERY_STRING, REMOTE_ADDR, SERVER_NAME, HTTP_HOST, ...).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

namespace zemra::host::pages {

using ServerVariableList = std::vector<std::pair<std::string, std::string>>;

// Returns the variables of `request` for the page at `scriptName` ("/upload"): the CGI/1.1 set and
// one HTTP_<NAME> per request header. Content-Type and Content-Length appear only as CONTENT_TYPE
// and CONTENT_LENGTH; a header whose name holds anything but letters, digits and "-" is left out,
// so that no two headers can claim one variable (X-Id and X_Id would both be HTTP_X_ID).
ServerVariableList ServerVariables(const httplib::Request& request, const std::string& scriptName);

}  // namespace zemra::host::pages
