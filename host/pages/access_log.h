// The page host's access log: one line per request in the combined log format, followed by the
// time the request took in microseconds (from its headers being in to its response being sent).
#pragma once

#include <chrono>
#include <string>

#include <httplib.h>

namespace zemra::host::pages {

// Marks the start of the request that this thread now serves (the library serves a request on one
// thread, from routing to the log).
void MarkRequestStart();

// The line for one request: client, "-", "-", [time], "request line", status, bytes ("-" for
// none), "Referer", "User-Agent", microseconds ("-" when the start was not marked). Quotes,
// backslashes and control bytes in the client's texts are escaped, so a line stays one line.
std::string AccessLogLine(const httplib::Request& request, const httplib::Response& response,
                          std::chrono::system_clock::time_point received, long long micros);

// Writes the line of the request this thread served to the server log and clears the mark.
void LogAccess(const httplib::Request& request, const httplib::Response& response);

}  // namespace zemra::host::pages
