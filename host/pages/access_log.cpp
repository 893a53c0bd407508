// The access log line and the per-thread start of the request it measures.
#include "host/pages/access_log.h"

#include <time.h>

#include <cstdio>
#include <optional>

#include "platform/asp/server_log.h"

namespace zemra::host::pages {

namespace {

// MarkRequestStart stores two clock readings in a slot of the calling thread; LogAccess, on the
// same thread, turns them into the line's time and duration and empties the slot. The wall clock
// gives the printed date, the steady clock the duration, since it does not jump when the system
// time is set. AccessLogLine reads neither the clocks nor the slot, so a caller can pass it fixed
// times.
struct RequestStart {
  std::chrono::system_clock::time_point wall;
  std::chrono::steady_clock::time_point clock;
};

std::optional<RequestStart>& ThreadStart() {
  thread_local std::optional<RequestStart> start;
  return start;
}

// A client's text as the log writes it: within the line, between quotes.
std::string Escaped(const std::string& text) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up, such as UTF-8 text, pass through unchanged; as negative
  // chars they would fall below 0x20 and be written as control bytes.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + (text.empty() ? "-" : Escaped(text)) + "\""; }

// [10/Oct/2000:13:55:36 -0700], in local time, with month names that no locale changes.
std::string LogTime(std::chrono::system_clock::time_point when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t seconds = std::chrono::system_clock::to_time_t(when);
  struct tm local;
  localtime_r(&seconds, &local);
  // Minutes east of UTC. The sign is printed apart from the digits, as division would lose it for
  // offsets under an hour: -1800 s gives -30, printed as -0030, and 19800 s gives 330, printed as
  // +0530.
  const long offset = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "[%02d/%s/%04d:%02d:%02d:%02d %c%02ld%02ld]", local.tm_mday, kMonths[local.tm_mon],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
  return text;
}

}  // namespace

void MarkRequestStart() { ThreadStart() = RequestStart{std::chrono::system_clock::now(), std::chrono::steady_clock::now()}; }

std::string AccessLogLine(const httplib::Request& request, const httplib::Response& response,
                          std::chrono::system_clock::time_point received, long long micros) {
  const std::string target = request.target.empty() ? request.path : request.target;
  // A body that is not held in memory is counted by its declared length instead.
  const size_t bytes = !response.body.empty() ? response.body.size() : response.content_length_;
  return (request.remote_addr.empty() ? std::string("-") : Escaped(request.remote_addr)) + " - - " +
         LogTime(received) + " " + Quoted(request.method + " " + target + " " + request.version) + " " +
         std::to_string(response.status) + " " + (bytes == 0 ? std::string("-") : std::to_string(bytes)) + " " +
         Quoted(request.get_header_value("Referer")) + " " + Quoted(request.get_header_value("User-Agent")) + " " +
         (micros < 0 ? std::string("-") : std::to_string(micros));
}

void LogAccess(const httplib::Request& request, const httplib::Response& response) {
  std::optional<RequestStart>& start = ThreadStart();
  long long micros = -1;
  // Without a mark, the line carries the time of logging and "-" for the duration.
  auto received = std::chrono::system_clock::now();
  if (start) {
    micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start->clock).count();
    received = start->wall;
  }
  // Cleared so that a later request on this thread that is never marked does not take over this
  // start.
  start.reset();
  asp::WriteServerLog(AccessLogLine(request, response, received, micros));
}

}  // namespace zemra::host::pages
