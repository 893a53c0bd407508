// Mapping one HTTP request onto CGI server variables.
#include "host/pages/server_variables.h"

#include <map>
#include <strings.h>

#include "host/pages/request_body.h"

namespace zemra::host::pages {

namespace {

// The letters are tested as ASCII ranges, so the locale has no say. The colon in the name under
// which KeepRawContentType stores its value fails here too, which keeps that entry out of the
// HTTP_ variables.
bool IsPlainHeaderName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// "User-Agent" becomes "HTTP_USER_AGENT"; subtracting 32 turns an ASCII small letter into its
// capital.
std::string VariableName(const std::string& header) {
  std::string out = "HTTP_";
  for (char c : header) out.push_back(c == '-' ? '_' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  return out;
}

// The host part of a Host header: "[::1]:8080" gives "[::1]", "example.org:80" gives "example.org".
std::string HostName(const std::string& host) {
  // An IPv6 address has colons of its own, so the cut must come after the bracket and not at the
  // first colon. Without a closing bracket the text is returned whole.
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    return close == std::string::npos ? host : host.substr(0, close + 1);
  }
  return host.substr(0, host.find(':'));
}

}  // namespace

ServerVariableList ServerVariables(const httplib::Request& request, const std::string& scriptName) {
  ServerVariableList out;
  out.emplace_back("GATEWAY_INTERFACE", "CGI/1.1");
  out.emplace_back("SERVER_SOFTWARE", "zemra");
  out.emplace_back("SERVER_PROTOCOL", request.version);
  out.emplace_back("REQUEST_METHOD", request.method);

  const std::string host = request.get_header_value("Host");
  out.emplace_back("SERVER_NAME", host.empty() ? request.local_addr : HostName(host));
  // A port that is not known gives an empty variable rather than "0" or "-1".
  out.emplace_back("SERVER_PORT", request.local_port > 0 ? std::to_string(request.local_port) : std::string());
  out.emplace_back("HTTPS", "off");
  out.emplace_back("REMOTE_ADDR", request.remote_addr);
  out.emplace_back("REMOTE_HOST", request.remote_addr);
  out.emplace_back("REMOTE_PORT", request.remote_port > 0 ? std::to_string(request.remote_port) : std::string());

  out.emplace_back("SCRIPT_NAME", scriptName);
  std::string pathInfo;
  // PATH_INFO is what follows the script's own path: "/upload/more/path" with the script "/upload"
  // leaves "/more/path". It is empty when the two are equal or the path does not begin with the
  // script name.
  if (request.path.compare(0, scriptName.size(), scriptName) == 0) pathInfo = request.path.substr(scriptName.size());
  out.emplace_back("PATH_INFO", pathInfo);
  const size_t question = request.target.find('?');
  // Taken from the raw target, so percent escapes reach the page undecoded.
  out.emplace_back("QUERY_STRING", question == std::string::npos ? std::string() : request.target.substr(question + 1));

  out.emplace_back("CONTENT_TYPE", RawContentType(request));
  // Without the header the variable is empty, which a page can tell from a stated length of 0.
  out.emplace_back("CONTENT_LENGTH",
                   request.has_header("Content-Length") ? std::to_string(BodyLength(request)) : std::string());

  // Repeated headers are joined as HTTP folds them, in the order they came.
  std::map<std::string, std::string> headers;
  // The map finds repeats but sorts by name; this list remembers the order in which the names
  // first turned up.
  std::vector<std::string> order;
  for (const auto& [name, value] : request.headers) {
    if (!IsPlainHeaderName(name) || strcasecmp(name.c_str(), "Content-Type") == 0 ||
        strcasecmp(name.c_str(), "Content-Length") == 0)
      continue;
    const std::string variable = VariableName(name);
    auto [it, fresh] = headers.emplace(variable, value);
    if (fresh) {
      order.push_back(variable);
    } else {
      it->second += ", " + value;
    }
  }
  for (const std::string& variable : order) out.emplace_back(variable, headers[variable]);
  return out;
}

}  // namespace zemra::host::pages
