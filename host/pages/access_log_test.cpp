// The access log line: the combined log format as log readers parse it, one line whatever the
// client sent, and the duration at its end.
#include "host/pages/access_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

namespace zemra::host::pages {

TEST(AccessLog, IsTheCombinedFormatWithTheDuration) {
  setenv("TZ", "UTC", 1);
  tzset();
  httplib::Request request;
  request.remote_addr = "127.0.0.1";
  request.method = "GET";
  request.target = "/chart?project=1";
  request.path = "/chart";
  request.version = "HTTP/1.1";
  request.headers.emplace("User-Agent", "curl/8 \"quoted\"\x01");
  httplib::Response response;
  response.status = 200;
  response.body = "12345";
  const auto when = std::chrono::system_clock::from_time_t(1798848000);  // 2027-01-02 00:00:00 UTC
  EXPECT_EQ("127.0.0.1 - - [02/Jan/2027:00:00:00 +0000] \"GET /chart?project=1 HTTP/1.1\" 200 5 \"-\" "
            "\"curl/8 \\\"quoted\\\"\\x01\" 1234",
            AccessLogLine(request, response, when, 1234));

  // A request refused before it was routed: no body, no measured start.
  request.method = "POST";
  request.target = "/upload\r\nforged";
  request.headers.clear();
  request.headers.emplace("Referer", "http://127.0.0.1/");
  response.status = 413;
  response.body.clear();
  EXPECT_EQ("127.0.0.1 - - [02/Jan/2027:00:00:00 +0000] \"POST /upload\\x0d\\x0aforged HTTP/1.1\" 413 - "
            "\"http://127.0.0.1/\" \"-\" -",
            AccessLogLine(request, response, when, -1));
}

}  // namespace zemra::host::pages
