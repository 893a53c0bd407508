// What the page host accepts as a request body, and how the body's raw form is kept. Pages read the
// body themselves, byte for byte, so the HTTP library must neither decode nor parse it.
#pragma once

#include <cstdint>
#include <string>

#include <httplib.h>

namespace zemra::host::pages {

// The refusal a request body earns before anything reads it: 411 without a length (chunked),
// 413 above `maxBody` bytes, 415 for a compressed body (Content-Encoding other than identity),
// 507 when it would not fit the free space of `spoolFolder` (not looked at when it is empty); 0 when
// the body may be read.
int BodyRefusal(const httplib::Request& request, uint64_t maxBody, const std::string& spoolFolder);

// Makes `response` the refusal `status` (408, 411, 413, 415, 507) with a short page saying why:
// `reason`, or the usual reason of that status when it is empty.
void SetRefusal(httplib::Response& response, int status, const std::string& reason = "");

// The body's length from Content-Length; 0 when there is none.
uint64_t BodyLength(const httplib::Request& request);

// Hides the Content-Type from the HTTP library, which would otherwise take a multipart body apart
// before the page sees it; RawContentType gives it back. Call once per request, before routing.
void KeepRawContentType(httplib::Request& request);
// The request's Content-Type as the client sent it ("" when none).
std::string RawContentType(const httplib::Request& request);

}  // namespace zemra::host::pages
