// /upload: GET shows a form of two text fields and three files; POST runs the page the way a page
// script would: a FileUpload object of its own gets the live request in OnStartPage, the page reads
// each of the form's items, saves every file into the upload folder and ends with OnEndPage. The body
// takes the page host's one road (body_route.h), with its refusals; the page has the component remove
// its spool file however it ends.
#include <optional>

#include "host/automation_client.h"
#include "host/component_failure.h"
#include "host/pages/body_route.h"
#include "host/pages/html.h"
#include "host/pages/live_request.h"
#include "host/pages/pages.h"
#include "host/pages/request_body.h"
#include "platform/asp/same_origin.h"
#include "platform/asp/server_log.h"
#include "platform/com/utf.h"

namespace zemra::host::pages {

using zemra::com::CComPtr;
using zemra::com::CComVariant;
using zemra::com::NarrowUtf16;

namespace {

const char kScriptName[] = "/upload";
const char kHtml[] = "text/html; charset=utf-8";
// The form's own field names: a page script knows the names of the form it serves.
const char* const kFieldNames[] = {"title", "notes", "file1", "file2", "file3"};
// The server variable by which the upload component learns that this host owns the spool file's
// lifetime: the file then goes when OnStartPage ends, however it ends.
const char kSpoolScopeVariable[] = "ZEMRA_SPOOL_SCOPE";

struct ShownItem {
  std::string name;
  std::optional<std::string> fileName;
  std::optional<std::string> contentType;
  std::optional<std::string> subType;
  std::optional<std::string> value;  // at most the shown length, whole characters
  bool valueCut = false;             // the value went on beyond what is shown
  long size = -1;
  long saved = -1;  // CheckAndSaveFileIn's result for a file, -1 for a plain value
  std::string reason;  // why a file was not saved, as the component gave it
};

struct PageOutput {
  int status = 200;
  std::string html;
};

std::optional<std::string> TextOf(const CComVariant& v) {
  if (v.vt != VT_BSTR || v.bstrVal == nullptr) return std::nullopt;
  return NarrowUtf16(v.bstrVal, SysStringLen(v.bstrVal));
}

long NumberOf(const CComVariant& v) {
  CComVariant copy;
  if (FAILED(VariantChangeType(&copy, &v, 0, VT_I4))) return -1;
  return copy.lVal;
}

// Returns the text of a text result, cut after `maxChars` characters (only those are converted, so a
// huge value costs no more than its result string); *cut tells whether anything was left out.
std::optional<std::string> ShortTextOf(const CComVariant& v, size_t maxChars, bool* cut) {
  *cut = false;
  if (v.vt != VT_BSTR || v.bstrVal == nullptr) return std::nullopt;
  size_t length = SysStringLen(v.bstrVal);
  // The CR LF that ends a value is not counted: it is not shown.
  const bool endsInLine = length >= 2 && v.bstrVal[length - 2] == '\r' && v.bstrVal[length - 1] == '\n';
  if (length - (endsInLine ? 2 : 0) > maxChars) {
    length = maxChars;
    // Never end between the two halves of a surrogate pair.
    if ((v.bstrVal[length - 1] & 0xFC00) == 0xD800) --length;
    *cut = true;
  }
  return NarrowUtf16(v.bstrVal, length);
}

std::string Cell(const std::optional<std::string>& text) { return "<td>" + (text ? asp::HtmlEncode(*text) : "") + "</td>"; }

// " text" and "plain" as the component gives them, shown as text/plain.
std::optional<std::string> MediaType(const ShownItem& item) {
  if (!item.contentType) return std::nullopt;
  std::string type = *item.contentType;
  type.erase(0, type.find_first_not_of(' '));
  if (item.subType) type += "/" + *item.subType;
  return type;
}

std::string SavedText(const ShownItem& item) {
  const std::string& name = *item.fileName;
  const std::string target = asp::HtmlEncode(name.substr(name.find_last_of("/\\") + 1));
  switch (item.saved) {
    case 1: return "saved as " + target;
    case 2: return "<span class=\"failed\">not saved: " + target + " exists already</span>";
    default:
      return "<span class=\"failed\">not saved: " + target + " cannot be written in the upload folder" +
             (item.reason.empty() ? "" : " (" + asp::HtmlEncode(item.reason) + ")") + "</span>";
  }
}

std::string FormPage() {
  std::string body =
      "<h1>Upload files</h1>\n"
      "<form method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\" accept-charset=\"UTF-8\">\n"
      "<label><span>Title</span> <input type=\"text\" name=\"title\"></label>\n"
      "<label><span>Notes</span> <input type=\"text\" name=\"notes\"></label>\n";
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    body += "<label><span>File " + n + "</span> <input type=\"file\" name=\"file" + n + "\"></label>\n";
  }
  body += "<p><button type=\"submit\">Upload</button></p>\n</form>\n";
  return HtmlPage("Upload files", body);
}

// The status of a result page: 200 when every file was saved, 409 when the only failures are names
// that exist already, 500 when a file could not be written.
int ResultStatus(const std::vector<ShownItem>& items) {
  int status = 200;
  for (const ShownItem& item : items) {
    if (!item.fileName || item.saved == 1) continue;
    if (item.saved != 2) return 500;
    status = 409;
  }
  return status;
}

std::string ResultPage(int itemCount, const std::vector<ShownItem>& items, bool complete, const PageSettings& settings) {
  const std::string title = ResultStatus(items) == 200 ? "Upload received" : "Upload not saved";
  std::string body = "<h1>" + title + "</h1>\n";
  if (!complete) body += "<p class=\"failed\">The request body could not be read completely.</p>\n";
  body += "<p>The form held " + std::to_string(itemCount) + (itemCount == 1 ? " item" : " items") + ".";
  body += " Files are saved in <code>" + asp::HtmlEncode(settings.uploadDir) + "</code>.</p>\n";
  if (!items.empty()) {
    body +=
        "<table>\n<thead><tr><th>Field</th><th>File name</th><th>Content type</th>"
        "<th>Size</th><th>Value</th><th>Saved</th></tr></thead>\n<tbody>\n";
    for (const ShownItem& item : items) {
      const bool isFile = item.fileName.has_value();
      std::string value = item.value.value_or("");
      // The CR LF that ends a value belongs to the body's layout, not to what was typed.
      if (!item.valueCut && value.size() >= 2 && value.compare(value.size() - 2, 2, "\r\n") == 0)
        value.resize(value.size() - 2);
      std::string shownValue = asp::HtmlEncode(value);
      if (item.valueCut) shownValue += "<span class=\"note\">… (cut)</span>";
      body += std::string(isFile && item.saved != 1 ? "<tr class=\"failed\">" : "<tr>") + Cell(item.name) +
              Cell(item.fileName) + Cell(MediaType(item)) + "<td class=\"size\">" +
              (isFile ? std::to_string(item.size) + " bytes" : "") + "</td>" + "<td class=\"value\">" +
              (isFile ? "" : shownValue) + "</td>" + "<td>" + (isFile ? SavedText(item) : "") + "</td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  if (itemCount > static_cast<int>(items.size()))
    body += "<p class=\"note\">" + std::to_string(itemCount - static_cast<int>(items.size())) +
            " further items are not shown: their names are not fields of this form, or a field came twice.</p>\n";
  body += "<p><a href=\"/upload\">Upload more files</a></p>\n";
  return HtmlPage(title, body);
}

PageOutput Failure(const std::string& what, const AutomationError& error) {
  asp::WriteServerLog("zemra serve: " + what + ": " + error.message + " (" + HexHResult(error.hr) + ")");
  return {500, HtmlPage("Upload failed", "<h1>Upload failed</h1>\n<p class=\"failed\">" + asp::HtmlEncode(what) + ".</p>\n")};
}

// The page script: one FileUpload object, its hooks around the item queries and saves.
PageOutput RunPage(IScriptingContext* context, const PageSettings& settings) {
  AutomationError error{S_OK, ""};
  auto upload = DispatchObject::Create("ZEMRA.FileUpload", &error);
  if (!upload) return Failure("The upload component is not available", error);

  CComVariant contextArg;
  contextArg.vt = VT_UNKNOWN;
  contextArg.punkVal = context;
  context->AddRef();
  CComVariant ignored;
  HRESULT started = upload->Call("OnStartPage", {contextArg}, &ignored, &error);
  if (FAILED(started)) return Failure("The upload component did not start", error);

  auto call = [&](const char* member, std::vector<CComVariant> args) {
    CComVariant result;
    if (FAILED(upload->Call(member, args, &result, &error))) {
      asp::WriteServerLog(std::string("zemra serve: ") + member + ": " + error.message);
      result.Clear();
    }
    return result;
  };

  const int itemCount = static_cast<int>(NumberOf(call("GetItemCount", {})));
  std::vector<ShownItem> items;
  for (const char* field : kFieldNames) {
    const CComVariant name = TextArgument(field);
    ShownItem item;
    item.name = field;
    item.fileName = TextOf(call("GetFileName", {name}));
    item.value = ShortTextOf(call("GetValue", {name}), static_cast<size_t>(settings.shownValueLength), &item.valueCut);
    if (!item.fileName && !item.value) continue;  // the form did not send this field
    item.contentType = TextOf(call("GetContentType", {name}));
    item.subType = TextOf(call("GetContentSubType", {name}));
    item.size = NumberOf(call("GetFileSize", {name}));
    if (item.fileName) {
      item.saved = NumberOf(call("CheckAndSaveFileIn", {name, TextArgument(settings.uploadDir)}));
      if (item.saved != 1)
        if (auto failure = TakeComponentFailure()) item.reason = failure->description;
    }
    items.push_back(std::move(item));
  }
  call("OnEndPage", {});

  const bool complete = started == S_OK;
  return {complete ? ResultStatus(items) : 500, ResultPage(itemCount, items, complete, settings)};
}

// Returns the context of the live request, with the spool file's lifetime left to this request.
CComPtr<asp::MemoryScriptingContext> PageContextFor(const httplib::Request& request, long totalBytes,
                                                    asp::BodyReader reader) {
  auto context = MakeLiveContext(request, kScriptName, totalBytes, std::move(reader));
  context->Request()->SetServerVariable(kSpoolScopeVariable, "request");
  return context;
}

// The headers a browser names the sending page with; a repeated one is joined, and so no origin.
std::string HeaderOf(const httplib::Request& request, const char* name) {
  std::string joined;
  for (auto [it, end] = request.headers.equal_range(name); it != end; ++it)
    joined += (joined.empty() ? "" : ", ") + it->second;
  return joined;
}

// A form that another site's page posts here saves nothing: it is refused before the page runs.
bool RefusedAsCrossSite(const httplib::Request& request, httplib::Response& response) {
  if (asp::IsSameOrigin(HeaderOf(request, "Origin"), HeaderOf(request, "Referer"), HeaderOf(request, "Host")))
    return false;
  SetRefusal(response, 403, "This form takes posts only from this site's own pages.");
  return true;
}

}  // namespace

void AddUploadPage(httplib::Server& server, const PageSettings& settings) {
  server.Get(kScriptName, [](const httplib::Request&, httplib::Response& response) {
    response.set_content(FormPage(), kHtml);
  });

  // The page over the request's body, whichever of the two routes the library chose.
  auto run = [settings](const httplib::Request& request, const httplib::ContentReader* reader,
                        httplib::Response& response) {
    if (RefusedAsCrossSite(request, response)) {
      if (reader != nullptr) DropBody(request, *reader);
      return;
    }
    ServeWithBody(request, reader, settings, response,
                  [&](long totalBytes, const asp::BodyReader& body, httplib::Response& answer) {
                    auto context = PageContextFor(request, totalBytes, body);
                    PageOutput page = RunPage(context, settings);
                    answer.status = page.status;
                    answer.set_content(page.html, kHtml);
                  });
  };
  // A POST without a body comes here: the page runs on an empty request.
  server.Post(kScriptName, [run](const httplib::Request& request, httplib::Response& response) {
    run(request, nullptr, response);
  });
  server.Post(kScriptName, [run](const httplib::Request& request, httplib::Response& response,
                                 const httplib::ContentReader& reader) { run(request, &reader, response); });
}

}  // namespace zemra::host::pages
