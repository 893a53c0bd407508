// Server variables of a live request and the body checks: what a page's Request object reports
// for the headers the client sent, and which bodies are refused before anything reads them.
#include "host/pages/server_variables.h"

#include <gtest/gtest.h>

#include <map>

#include "host/pages/request_body.h"

namespace zemra::host::pages {

namespace {

// A request as a handler would see it, with a path beyond the script name, a repeated header and
// two headers that must not become variables. Each call builds a new one, so a test may change its
// copy.
httplib::Request SampleRequest() {
  httplib::Request r;
  r.method = "POST";
  r.version = "HTTP/1.1";
  r.target = "/upload/more/path?a=1&b=%C3%BC";
  r.path = "/upload/more/path";
  r.remote_addr = "127.0.0.1";
  r.remote_port = 40000;
  r.local_addr = "127.0.0.1";
  r.local_port = 8080;
  r.headers = {{"Host", "example.org:8080"},
               {"User-Agent", "curl/7.88"},
               {"Content-Type", "multipart/form-data; boundary=XYZ"},
               {"Content-Length", "1234"},
               {"Accept", "text/html"},
               {"Accept", "*/*"},
               {"X_Forged", "no"},           // underscores could pose as another header
               {"REMOTE_ADDR", "10.0.0.1"}}; // as the library files the peer: never a variable
  // The server hides the Content-Type before routing, so the sample does too; CONTENT_TYPE must
  // then come back through RawContentType.
  KeepRawContentType(r);
  return r;
}

}  // namespace

TEST(ServerVariables, GivesTheCgiSetAndOneVariablePerHeader) {
  std::map<std::string, std::string> vars;
  for (const auto& [name, value] : ServerVariables(SampleRequest(), "/upload")) {
    // emplace reports false for a name already present, which catches a variable listed twice
    // before the map could hide it.
    EXPECT_TRUE(vars.emplace(name, value).second) << "twice: " << name;
  }
  const std::map<std::string, std::string> expected = {
      {"REQUEST_METHOD", "POST"},
      {"CONTENT_TYPE", "multipart/form-data; boundary=XYZ"},
      {"CONTENT_LENGTH", "1234"},
      {"QUERY_STRING", "a=1&b=%C3%BC"},
      {"REMOTE_ADDR", "127.0.0.1"},
      {"REMOTE_PORT", "40000"},
      {"SERVER_NAME", "example.org"},
      {"SERVER_PORT", "8080"},
      {"SERVER_PROTOCOL", "HTTP/1.1"},
      {"SCRIPT_NAME", "/upload"},
      {"PATH_INFO", "/more/path"},
      {"GATEWAY_INTERFACE", "CGI/1.1"},
      {"HTTP_HOST", "example.org:8080"},
      {"HTTP_USER_AGENT", "curl/7.88"},
      {"HTTP_ACCEPT", "text/html, */*"},
  };
  // A missing variable is created empty by vars[name] and so fails the comparison. The names
  // checked for absence below are not in `expected`, so these insertions cannot disturb that
  // check.
  for (const auto& [name, value] : expected) EXPECT_EQ(vars[name], value) << name;
  // The first two have CGI variables of their own, and the other two come from header names with
  // an underscore.
  for (const char* absent : {"HTTP_CONTENT_TYPE", "HTTP_CONTENT_LENGTH", "HTTP_X_FORGED", "HTTP_REMOTE_ADDR"})
    EXPECT_EQ(vars.count(absent), 0u) << absent;
  // The stored Content-Type entry has a colon in its name; this shows that it did not slip out as
  // a variable.
  for (const auto& [name, value] : vars) EXPECT_EQ(name.find(':'), std::string::npos) << name;
}

TEST(ServerVariables, ServerNameComesFromTheHostHeaderOrTheLocalAddress) {
  // The empty host stands for a request without the header, where the name falls back to the
  // sample's local address.
  const std::pair<std::string, std::string> cases[] = {
      {"[::1]:8080", "[::1]"}, {"localhost", "localhost"}, {"", "127.0.0.1"}};
  for (const auto& [host, name] : cases) {
    httplib::Request r = SampleRequest();
    // Headers can repeat, so the sample's Host has to go first; adding another would leave two.
    r.headers.erase("Host");
    if (!host.empty()) r.headers.emplace("Host", host);
    std::string got;
    for (const auto& [n, v] : ServerVariables(r, "/upload"))
      if (n == "SERVER_NAME") got = v;
    EXPECT_EQ(got, name) << host;
  }
}

// Each case is checked against a limit of 100 bytes, with the current folder in place of the spool
// folder.
TEST(BodyRefusal, RefusesChunkedCompressedAndOversizedBodies) {
  struct Case {
    std::multimap<std::string, std::string> headers;
    int refusal;
  };
  // The limit itself passes and one byte more does not. The row of nines overflows 64 bits and
  // "-1" is no plain number; both count as UINT64_MAX and give 413. The gzip case is well under
  // the limit, so its 415 can only come from the encoding. No headers at all means an empty body,
  // which is accepted.
  const Case cases[] = {
      {{{"Content-Length", "100"}}, 0},
      {{{"Content-Length", "101"}}, 413},
      {{{"Content-Length", "99999999999999999999999"}}, 413},
      {{{"Content-Length", "-1"}}, 413},
      {{{"Transfer-Encoding", "chunked"}}, 411},
      {{{"Content-Length", "10"}, {"Content-Encoding", "gzip"}}, 415},
      {{{"Content-Length", "10"}, {"Content-Encoding", "identity"}}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    httplib::Request r;
    for (const auto& [n, v] : c.headers) r.headers.emplace(n, v);
    // Accepted cases also pass the free-space check, which needs at most 100 bytes in the current
    // folder. On failure the message shows the first header value of the case.
    EXPECT_EQ(BodyRefusal(r, 100, "."), c.refusal) << (c.headers.empty() ? "" : c.headers.begin()->second);
  }
}

}  // namespace zemra::host::pages
