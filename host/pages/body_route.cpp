// The body's road: the refusals before the page runs, the spool room claimed for it, the pump that
// moves the body from the socket into a bounded channel while counting its parts or fields, and the
// answer, the page's own or the refusal that cut it off.
#include "host/pages/body_route.h"

#include <atomic>
#include <thread>

#include "host/pages/body_channel.h"
#include "host/pages/guarded_server.h"
#include "host/pages/part_counter.h"
#include "host/pages/request_body.h"
#include "host/pages/spool_space.h"
#include "platform/asp/string_dictionary.h"

namespace zemra::host::pages {

namespace {

// Body bytes read off the socket ahead of the page; the rest waits in the socket.
constexpr size_t kChannelBytes = 256 * 1024;
// A refused body up to this size is read and dropped, so that the client, still sending, gets the
// refusal rather than a reset connection.
constexpr uint64_t kDrainBytes = 1 << 20;
// Bytes a page may hold read but not yet written to its spool file.
constexpr uint64_t kUnwrittenBytes = 1 << 20;

// The spool room that AnswerExpectation claimed for the request this thread is serving: the library
// asks about the expectation and routes the request on the same thread, with the same request object.
struct Expectation {
  const httplib::Request* request = nullptr;
  SpoolClaim claim;
};
thread_local Expectation t_expectation;

// What cut a body off while the page was reading it.
enum class Cut { kNone, kParts, kPartHeader, kFields };

const char* CutReason(Cut cut) {
  switch (cut) {
    case Cut::kParts: return "The form has more parts than this server accepts.";
    case Cut::kPartHeader: return "A part of the form has a longer header than this server accepts.";
    case Cut::kFields: return "The form has more fields than this server accepts.";
    case Cut::kNone: break;
  }
  return "";
}

uint64_t QueryFields(const httplib::Request& request) {
  const size_t question = request.target.find('?');
  if (question == std::string::npos) return 0;
  asp::FormFieldCounter fields;
  return fields.Add(request.target.data() + question + 1, request.target.size() - question - 1);
}

void Refuse(httplib::Response& response, int status, const std::string& reason = "") {
  SetRefusal(response, status, reason);
}

// Gives `response` (which holds the server's default headers) the page's status, headers and body.
void Keep(httplib::Response& answer, httplib::Response& response) {
  response.status = answer.status;
  for (auto& header : answer.headers) response.headers.insert(header);
  response.body = std::move(answer.body);
}

}  // namespace

void DropBody(const httplib::Request& request, const httplib::ContentReader& reader) {
  if (BodyLength(request) <= kDrainBytes) reader([](const char*, size_t) { return true; });
}

int AnswerExpectation(const httplib::Request& request, httplib::Response& response, const PageSettings& settings) {
  t_expectation.request = nullptr;
  t_expectation.claim.Release();
  int refusal = BodyRefusal(request, settings.maxBody, SpoolFolder());
  if (refusal == 0 && !t_expectation.claim.Take(SpoolFolder(), BodyLength(request))) refusal = 507;
  if (refusal != 0) {
    SetRefusal(response, refusal);
    return refusal;
  }
  t_expectation.request = &request;
  return 100;
}

void ForgetExpectation() {
  t_expectation.request = nullptr;
  t_expectation.claim.Release();
}

void ServeWithBody(const httplib::Request& request, const httplib::ContentReader* reader, const PageSettings& settings,
                   httplib::Response& response, const PageRun& page) {
  if (QueryFields(request) > settings.maxFields) {
    if (reader != nullptr) DropBody(request, *reader);
    return Refuse(response, 414, "The query string has more fields than this server accepts.");
  }
  // The page answers into a response of its own, so that a refusal drops all of it.
  httplib::Response answer;
  if (reader == nullptr) {
    page(0, [](BYTE*, long) { return 0L; }, answer);
    return Keep(answer, response);
  }

  // The room was claimed when the client asked whether to send the body; a claim left by an earlier
  // request of this thread (the library reuses the request object) is given back.
  SpoolClaim room;
  if (t_expectation.request == &request && request.has_header("Expect")) room.TakeOver(t_expectation.claim);
  ForgetExpectation();
  int refusal = BodyRefusal(request, settings.maxBody, "");
  if (refusal == 0 && !room.Held() && !room.Take(SpoolFolder(), BodyLength(request))) refusal = 507;
  if (refusal != 0) {
    if (refusal != 411) DropBody(request, *reader);
    return Refuse(response, refusal);
  }

  ConnectionState* connection = CurrentConnection();
  const std::string contentType = RawContentType(request);
  const bool isForm = asp::IsUrlEncodedForm(contentType);
  BodyChannel channel(kChannelBytes);
  std::atomic<Cut> cut{Cut::kNone};
  std::thread pump([&] {
    PartCounter parts(contentType, settings.maxPartHeader);
    asp::FormFieldCounter fields;
    const bool drain = BodyLength(request) <= kDrainBytes;
    const bool complete = (*reader)([&](const char* data, size_t length) {
      if (cut == Cut::kNone) {
        Cut now = Cut::kNone;
        if (isForm) {
          if (fields.Add(data, length) > settings.maxFields) now = Cut::kFields;
        } else if (parts.Add(data, length) > settings.maxParts) {
          now = Cut::kParts;
        } else if (parts.HeaderTooLong()) {
          now = Cut::kPartHeader;
        }
        if (now != Cut::kNone) {
          cut = now;
          channel.Finish(false);  // the page stops here; a small rest is read and dropped
        }
      }
      if (cut != Cut::kNone) return drain;
      return channel.Push(data, length);
    });
    if (cut == Cut::kNone) channel.Finish(complete);
  });
  // What the page has taken stops being claimed once it must be on the disk: a page that spools the
  // body writes each piece it reads before it reads much more (the upload component: 100000 bytes).
  uint64_t taken = 0, written = 0;
  page(static_cast<long>(BodyLength(request)),
       [&](BYTE* buffer, long want) {
         const long n = channel.Pop(buffer, want);
         if (n > 0) taken += static_cast<uint64_t>(n);
         if (taken > written + kUnwrittenBytes) {
           room.Arrived(taken - kUnwrittenBytes - written);
           written = taken - kUnwrittenBytes;
         }
         return n;
       },
       answer);
  // A page that stopped reading early leaves the rest unread: the pump stops and the connection
  // closes after this response.
  channel.Close();
  pump.join();
  if (cut != Cut::kNone) {
    Refuse(response, 413, CutReason(cut));
  } else if (connection != nullptr && connection->bodyTooSlow) {
    Refuse(response, 408);
  } else {
    Keep(answer, response);
  }
}

}  // namespace zemra::host::pages
