// Comparing the origin that a browser names with the host that the request was sent to.
#include "platform/asp/same_origin.h"

#include <cctype>

namespace zemra::asp {

namespace {

struct Authority {
  std::string host;  // lower case; an IPv6 literal keeps its brackets
  std::string port;  // digits
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "host", "host:port", "[v6]" or "[v6]:port"; false for anything else (user info, an empty host,
// a port that is no number).
bool ParseAuthority(const std::string& text, const std::string& defaultPort, Authority* out) {
  if (text.empty() || text.find_first_of("@/?#\\ \t,") != std::string::npos) return false;
  size_t portAt = std::string::npos;
  if (text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close == 1) return false;
    out->host = text.substr(0, close + 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      portAt = close + 2;
    }
  } else {
    const size_t colon = text.find(':');
    out->host = text.substr(0, colon);
    if (colon != std::string::npos) portAt = colon + 1;
    if (out->host.empty() || out->host.find(']') != std::string::npos) return false;
  }
  out->host = Lower(out->host);
  out->port = portAt == std::string::npos ? defaultPort : text.substr(portAt);
  if (out->port.empty() || out->port.size() > 5 || out->port.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out->port.erase(0, std::min(out->port.find_first_not_of('0'), out->port.size() - 1));
  return true;
}

// The authority of "scheme://authority[/path...]"; `whole` says nothing may follow it (Origin).
bool ParseUrl(const std::string& url, bool whole, Authority* out, std::string* defaultPort) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return false;
  const std::string scheme = Lower(url.substr(0, sep));
  if (scheme == "http") *defaultPort = "80";
  else if (scheme == "https") *defaultPort = "443";
  else return false;
  const size_t start = sep + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  else if (whole) return false;
  return ParseAuthority(url.substr(start, end - start), *defaultPort, out);
}

}  // namespace

bool IsSameOrigin(const std::string& origin, const std::string& referer, const std::string& host) {
  if (origin.empty() && referer.empty()) return true;
  Authority from, to;
  std::string defaultPort;
  if (!(origin.empty() ? ParseUrl(referer, false, &from, &defaultPort) : ParseUrl(origin, true, &from, &defaultPort)))
    return false;
  // The Host header carries no scheme: a missing port is the one the browser's scheme implies (a
  // front end that ends TLS passes the browser's Host on).
  if (!ParseAuthority(host, defaultPort, &to)) return false;
  return from.host == to.host && from.port == to.port;
}

}  // namespace zemra::asp
