// Body checks and the kept Content-Type.
#include "host/pages/request_body.h"

#include "host/pages/html.h"
#include "host/pages/spool_space.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace zemra::host::pages {

namespace {

// Not a name a client can use: it holds a character that HTTP forbids in header names, and any
// header a client sent under it is dropped before the value is kept.
const char kKeptContentType[] = "Zemra:Content-Type";

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

uint64_t BodyLength(const httplib::Request& request) {
  if (!request.has_header("Content-Length")) return 0;
  const std::string text = request.get_header_value("Content-Length");
  // strtoull alone would skip leading spaces, take a sign and stop quietly at the first other
  // character, so "12abc" would count as 12. Text that is not all digits becomes the largest
  // length instead, which BodyRefusal answers with 413 under any smaller maxBody.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return UINT64_MAX;
  // strtoull sets errno only when it fails, so an ERANGE left by an earlier call has to be cleared
  // first.
  errno = 0;
  unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
  return errno == ERANGE ? UINT64_MAX : static_cast<uint64_t>(n);
}

int BodyRefusal(const httplib::Request& request, uint64_t maxBody, const std::string& spoolFolder) {
  // This comes before the length checks because BodyLength gives 0 when there is no
  // Content-Length, and a chunked body would pass them as an empty one.
  if (request.has_header("Transfer-Encoding") &&
      !EqualsNoCase(request.get_header_value("Transfer-Encoding"), "identity"))
    return 411;
  if (request.has_header("Content-Encoding") &&
      !EqualsNoCase(request.get_header_value("Content-Encoding"), "identity"))
    return 415;
  if (BodyLength(request) > maxBody) return 413;
  if (!spoolFolder.empty() && !HasRoomFor(spoolFolder, BodyLength(request))) return 507;
  return 0;
}

void SetRefusal(httplib::Response& response, int status, const std::string& reason) {
  std::string text = reason;
  if (text.empty()) {
    switch (status) {
      case 408: text = "The request body did not arrive fast enough."; break;
      case 411: text = "This page needs the length of the request body (Content-Length)."; break;
      case 413: text = "The request body is larger than this server accepts."; break;
      case 415: text = "This page takes request bodies only as they are, not compressed."; break;
      case 507: text = "The server has no room for a request body of this size now."; break;
      default: text = "The request cannot be served.";
    }
  }
  response.status = status;
  // The reason can be any text the caller passes, so it is encoded and markup in it shows as plain
  // characters.
  response.set_content(HtmlPage("Request refused", "<h1>Request refused</h1>\n<p>" + asp::HtmlEncode(text) + "</p>\n"),
                       "text/html; charset=utf-8");
}

void KeepRawContentType(httplib::Request& request) {
  // A second call for the same request would erase the value the first one kept and find no
  // Content-Type to replace it.
  request.headers.erase(kKeptContentType);
  auto it = request.headers.find("Content-Type");
  if (it == request.headers.end()) return;
  // Copied before the erase below, which invalidates the iterator.
  std::string value = it->second;
  request.headers.erase("Content-Type");
  request.headers.emplace(kKeptContentType, std::move(value));
}

std::string RawContentType(const httplib::Request& request) {
  auto it = request.headers.find(kKeptContentType);
  // When nothing was kept, the ordinary header is read, which gives "" if the request has none.
  if (it != request.headers.end()) return it->second;
  return request.get_header_value("Content-Type");
}

}  // namespace zemra::host::pages
