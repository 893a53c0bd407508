// The one road of a request into a page that may read its body: every route of the page host (the
// built-in pages and the site's script pages) hands its page to ServeWithBody, so every body limit
// of the page settings holds on every route, with the same refusals and the same spool room.
#pragma once

#include <functional>

#include <httplib.h>

#include "host/pages/page_settings.h"
#include "platform/asp/memory_context.h"

namespace zemra::host::pages {

// A page over a request: `totalBytes` from Content-Length and `reader`, which pulls the body as it
// arrives (0 at its end, -1 when it broke off or was cut off); the page writes its answer into
// `response`.
using PageRun = std::function<void(long totalBytes, const asp::BodyReader& reader, httplib::Response& response)>;

// Runs `page` for `request` and answers. Refused before the page runs, the body left unread: no
// length (411), more than maxBody bytes (413), compressed (415), no room in the spool folder beside
// the bodies in flight (507), a query string of more than maxFields fields (414). Cut off while the
// page reads, the page's answer replaced: a multipart body of more than maxParts parts or a part
// header block of more than maxPartHeader bytes, a form body of more than maxFields fields (413),
// a body that arrives too slowly (408). `reader` is null for a request without a body.
void ServeWithBody(const httplib::Request& request, const httplib::ContentReader* reader, const PageSettings& settings,
                   httplib::Response& response, const PageRun& page);

// Reads and drops the body of a request that no page takes, when it is small enough (1 MiB): the
// client, still sending, then gets the answer rather than a reset connection.
void DropBody(const httplib::Request& request, const httplib::ContentReader& reader);

// The answer to "Expect: 100-continue": 100 when the body may come, else the refusal status with
// `response` set. The spool room the body needs is claimed here for the page that takes it, so that
// a body let in is not refused for room once it is on its way.
int AnswerExpectation(const httplib::Request& request, httplib::Response& response, const PageSettings& settings);

// Gives back spool room claimed by AnswerExpectation for a request of this thread that no page took.
// Called once the request has been answered.
void ForgetExpectation();

}  // namespace zemra::host::pages
