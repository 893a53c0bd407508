/*
 * Runs IsSameOrigin over a table of Origin, Referer and Host texts with the answer expected for
 * each, covering default ports, letter case, an IPv6 literal, Referer standing in for Origin, and
 * malformed or foreign origins that must be refused.
 */
#include "platform/asp/same_origin.h"

#include <gtest/gtest.h>

namespace zemra::asp {
namespace {

struct Case {
  const char* origin;
  const char* referer;
  const char* host;
  bool same;
};

TEST(SameOrigin, OriginOrRefererMustNameTheRequestsHost) {
  const Case cases[] = {
      {"http://127.0.0.1:8080", "", "127.0.0.1:8080", true},
      {"http://Example.ORG", "", "example.org", true},
      {"http://example.org:80", "", "example.org", true},
      {"https://example.org", "", "example.org", true},       // TLS ended in front of the host
      {"https://example.org", "", "example.org:443", true},
      {"http://[::1]:8080", "", "[::1]:8080", true},
      {"", "http://127.0.0.1:8080/mail.asp?x=1", "127.0.0.1:8080", true},
      {"", "", "127.0.0.1:8080", true},                      // no browser page sent it
      {"http://evil.example", "", "127.0.0.1:8080", false},
      {"http://evil.example", "http://127.0.0.1:8080/", "127.0.0.1:8080", false},  // Origin decides
      {"http://127.0.0.1:8081", "", "127.0.0.1:8080", false},
      {"http://127.0.0.1", "", "127.0.0.1:8080", false},
      {"https://example.org", "", "example.org:80", false},
      {"http://example.org.evil.example", "", "example.org", false},
      {"http://example.org@evil.example", "", "example.org", false},
      {"null", "", "127.0.0.1:8080", false},
      {"file://", "", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080/mail.asp", "", "127.0.0.1:8080", false},  // an Origin has no path
      {"http://127.0.0.1:8080, http://evil.example", "", "127.0.0.1:8080", false},
      {"", "http://evil.example/127.0.0.1:8080", "127.0.0.1:8080", false},
      {"", "/mail.asp", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080", "", "", false},
      {"http://127.0.0.1:x", "", "127.0.0.1:x", false},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the three texts printed tell which
  // row failed.
  for (const Case& c : cases)
    EXPECT_EQ(IsSameOrigin(c.origin, c.referer, c.host), c.same) << c.origin << " | " << c.referer << " | " << c.host;
}

}  // namespace
}  // namespace zemra::asp
