// Routing requests into the site: static files, script pages with their request body, refusals.
#include "host/pages/script_pages.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "host/pages/body_route.h"
#include "host/pages/server_variables.h"
#include "platform/asp/server_log.h"
#include "platform/com/utf.h"
#include "script/engine.h"
#include "script/pages/page_runner.h"
#include "upload/form_upload.h"

namespace zemra::host::pages {

using zemra::com::CComVariant;
using zemra::com::WidenUtf8;
using zemra::upload::FormUpload;

namespace {

// The built-in pages keep their paths; the site has every other one.
const char kSitePaths[] = R"(/(?!upload$|chart$).*)";
// Both the size of the stack buffer in ServeStatic and the most that one call of its content
// provider sends.
constexpr size_t kFileChunk = 64 * 1024;

// What all requests to the site share. AddScriptPages holds it in a shared_ptr that the route
// handlers capture, and the page environment points into its members, so it must neither move nor
// go away while a route can still run.
struct SiteState {
  script::Site site;
  asp::SessionStore sessions;
  asp::ApplicationState application;
  script::Watchdog watchdog;
  ScriptPageOptions options;
  PageSettings settings;
  SiteState(script::Site s, const ScriptPageOptions& o, const PageSettings& p)
      : site(std::move(s)), sessions(o.maxSessions, o.sessionMinutes), options(o), settings(p) {}
};

std::string Extension(const std::string& file) {
  size_t slash = file.rfind('/');
  size_t dot = file.rfind('.');
  // A dot before the last slash belongs to a folder name: "/a.b/readme" has no extension, while
  // "/a.b/PAGE.ASP" gives "asp".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = file.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of a UTF-8 file name can be where char is signed.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

const char* ContentType(const std::string& ext) {
  static const std::map<std::string, const char*> kTypes = {
      {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"json", "application/json"}, {"txt", "text/plain; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"}, {"xml", "application/xml"}, {"svg", "image/svg+xml"},
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"ico", "image/x-icon"}, {"pdf", "application/pdf"}, {"woff2", "font/woff2"},
      {"zip", "application/zip"}};
  auto it = kTypes.find(ext);
  // The returned pointer is to a string literal, so callers may keep it without owning it.
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

bool IsLoopback(const std::string& address) {
  // rfind with position 0 is a prefix test. The dot in "127." matters, and the last form is an
  // IPv4 loopback address as a dual-stack socket reports it.
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// Only 404 and 405 have a heading of their own; every other status is shown as "Bad request".
void Refuse(httplib::Response& response, int status) {
  response.status = status;
  response.set_content("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                           std::to_string(status) + "</title></head><body><h1>" +
                           (status == 404 ? std::string("Not found") : status == 405 ? std::string("Method not allowed")
                                                                                     : std::string("Bad request")) +
                           "</h1></body></html>\n",
                       "text/html; charset=utf-8");
}

void ServeStatic(const std::string& file, httplib::Response& response) {
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing, so it ends as a
  // 404.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return Refuse(response, 404);
  // The provider below runs after this function has returned, and a std::function must be
  // copyable, so the stream is held by a shared_ptr and closes when the last copy of the provider
  // goes.
  auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
  if (!*in) return Refuse(response, 404);
  response.set_content_provider(static_cast<size_t>(size), ContentType(Extension(file)),
                                [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                  char buffer[kFileChunk];
                                  in->seekg(static_cast<std::streamoff>(offset));
                                  // Each call sends one chunk at most, and the library calls again
                                  // with a higher offset until the announced size is reached. A
                                  // file of 150000 bytes goes out as 65536, 65536 and 18928.
                                  in->read(buffer, static_cast<std::streamsize>(std::min(length, kFileChunk)));
                                  const auto got = in->gcount();
                                  // The size was announced before the first read. If the file has
                                  // shrunk since, nothing more can be read, and returning false
                                  // ends the transfer instead of asking for the same offset
                                  // forever.
                                  if (got <= 0) return false;
                                  sink.write(buffer, static_cast<size_t>(got));
                                  return true;
                                });
}

void Send(const asp::ResponseOutput& out, httplib::Response& response) {
  response.status = out.status;
  for (const auto& [name, value] : out.headers) response.set_header(name.c_str(), value);
  // Each cookie needs a Set-Cookie header of its own; set_header adds to the headers already
  // there, so earlier cookies stay.
  for (const std::string& cookie : out.setCookies) response.set_header("Set-Cookie", cookie);
  std::string type = out.contentType.empty() ? "text/html" : out.contentType;
  // Write always produces UTF-8, so text says so unless the page named its charset itself.
  if (!out.charset.empty()) type += "; charset=" + out.charset;
  else if (type.rfind("text/", 0) == 0) type += "; charset=utf-8";
  response.set_content(out.body, type);
}

script::PageCall MakeCall(const SiteState& state, const httplib::Request& request, const std::string& file,
                          const std::string& urlPath) {
  script::PageCall call;
  call.file = file;
  call.urlPath = urlPath;
  // Both conditions must hold: with detailed errors switched on, a client at another address still
  // gets none.
  call.showDetails = state.options.detailedErrors && IsLoopback(request.remote_addr);
  for (auto& v : ServerVariables(request, urlPath)) call.request.serverVariables.push_back(v);
  call.request.serverVariables.emplace_back("PATH_TRANSLATED", file);
  call.request.serverVariables.emplace_back("APPL_PHYSICAL_PATH", state.site.Root() + "/");
  // The page host owns the spool files its requests make: an upload's file goes when the request
  // does, however the page ended.
  call.request.serverVariables.emplace_back(FormUpload::kSpoolScopeVariable, "request");
  call.request.maxFormBytes = static_cast<long>(state.settings.maxFormBytes);
  call.request.maxFields = static_cast<size_t>(state.settings.maxFields);
  return call;
}

// The path part of the raw target.
std::string RawPath(const httplib::Request& request) {
  // The raw target is preferred because the library has already decoded request.path. Without a
  // question mark find gives npos, and substr then returns the whole target.
  const std::string& target = request.target.empty() ? request.path : request.target;
  return target.substr(0, target.find('?'));
}

// Resolves the request; false when it was answered here (refused, redirected, static).
bool Route(const SiteState& state, const httplib::Request& request, httplib::Response& response, std::string* file,
           std::string* urlPath) {
  switch (state.site.Resolve(RawPath(request), file, urlPath)) {
    case script::Site::Lookup::kRefused:
      asp::WriteServerLog("zemra serve: refused the path " + request.target);
      Refuse(response, 400);
      return false;
    case script::Site::Lookup::kNotFound:
      Refuse(response, 404);
      return false;
    case script::Site::Lookup::kDirectory: {
      // For a directory, Resolve leaves the address to redirect to in *file, not a path on disk.
      // The query is put back after it, so "?a=1" survives the redirect.
      std::string location = *file;
      const size_t q = request.target.find('?');
      if (q != std::string::npos) location += request.target.substr(q);
      response.status = 301;
      response.set_header("Location", location);
      return false;
    }
    case script::Site::Lookup::kFile:
      break;
  }
  // Decided on the resolved file and in lower case, so "PAGE.ASP" runs as a script too and is not
  // sent out as source text.
  if (Extension(*file) != "asp") {
    if (request.method != "GET" && request.method != "HEAD") {
      Refuse(response, 405);
      return false;
    }
    ServeStatic(*file, response);
    return false;
  }
  // Only here do *file and *urlPath name a script for the caller to run; on false the response is
  // already filled in.
  return true;
}

}  // namespace

const std::vector<std::string> kScriptPageOptions = {"--pages", "--script-timeout", "--script-language",
                                                     "--page-errors"};

// When an option is given several times the last one wins, but every one is checked. Values read
// before a bad one are already stored in *o when this returns false.
bool ReadScriptPageOptions(const CommandOptions& given, ScriptPageOptions* o, std::string* error) {
  for (const std::string& v : given.GetAll("--pages")) o->dir = v;
  for (const std::string& v : given.GetAll("--script-timeout")) {
    // The order of the tests matters: stol throws on empty or non-numeric text and on overflow, so
    // it is reached only with one to six digits. What is left for it to refuse is zero, such as
    // "0" or "000".
    if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos || std::stol(v) < 1) {
      *error = "--script-timeout takes a number of seconds from 1 to 999999, not " + v;
      return false;
    }
    o->scriptTimeoutSeconds = std::stol(v);
  }
  for (const std::string& v : given.GetAll("--script-language")) {
    // The engine is created only to learn whether the name is known, and is dropped at once.
    if (!script::CreateScriptEngine(v)) {
      *error = "--script-language takes VBScript or JScript, not " + v;
      return false;
    }
    o->language = v;
  }
  for (const std::string& v : given.GetAll("--page-errors")) {
    if (v != "detailed" && v != "plain") {
      *error = "--page-errors takes detailed or plain, not " + v;
      return false;
    }
    o->detailedErrors = v == "detailed";
  }
  return true;
}

bool AddScriptPages(httplib::Server& server, const ScriptPageOptions& options, const PageSettings& settings,
                    std::string* error) {
  auto site = script::Site::Open(options.dir, error);
  if (!site) return false;
  // A file saved into the site could be asked for as a page and would run.
  std::error_code ec;
  // weakly_canonical resolves links and ".." in the part of the path that exists and accepts a
  // rest that does not, so the upload folder need not have been created yet.
  const std::string uploads = std::filesystem::weakly_canonical(settings.uploadDir, ec).string();
  // The added slash keeps a sibling apart: with the root "/srv/site", "/srv/site/up" is inside but
  // "/srv/site-up" is not. The root itself has no such slash and needs the equality test.
  if (uploads == site->Root() || uploads.rfind(site->Root() + "/", 0) == 0) {
    *error = "the upload folder " + settings.uploadDir + " lies inside the pages folder; give --upload-dir outside it";
    return false;
  }
  // The site is moved from here, so everything below must go through state->site.
  auto state = std::make_shared<SiteState>(std::move(*site), options, settings);
  // The environment holds plain pointers into state. The run lambda captures both shared pointers
  // by value and each route keeps a copy of it, which keeps the pointers valid as long as the
  // routes exist.
  auto environment = std::make_shared<script::PageEnvironment>();
  environment->site = &state->site;
  environment->sessions = &state->sessions;
  environment->application = &state->application;
  environment->watchdog = &state->watchdog;
  environment->scriptTimeoutSeconds = options.scriptTimeoutSeconds;
  environment->defaultLanguage = options.language;
  // Where an upload page saves: the folder of --upload-dir, never the site itself (a saved page would run).
  CComVariant uploadFolder(WidenUtf8(settings.uploadDir).c_str());
  // Stored before any route is added, so the first page to run already finds it.
  state->application.Values().Put("UploadFolder", uploadFolder);

  // Every page request takes the page host's one road, with or without a body; a page reads the
  // body as it arrives, through Request.Form or Request.BinaryRead.
  auto run = [state, environment](const httplib::Request& request, const httplib::ContentReader* reader,
                                  httplib::Response& response) {
    std::string file, urlPath;
    if (!Route(*state, request, response, &file, &urlPath)) {
      // Route has answered without touching the body, which may still be waiting on the
      // connection, so it is handed to DropBody. Without a reader there is nothing to drop.
      if (reader != nullptr) DropBody(request, *reader);
      return;
    }
    // The callback borrows file, urlPath and request by reference, so it may run only while this
    // call of run is active.
    ServeWithBody(request, reader, state->settings, response,
                  [&](long totalBytes, const asp::BodyReader& body, httplib::Response& answer) {
                    script::PageCall call = MakeCall(*state, request, file, urlPath);
                    call.request.totalBytes = totalBytes;
                    call.request.body = body;
                    Send(script::RunScriptPage(*environment, std::move(call)), answer);
                  });
  };
  // The library also sends HEAD requests to Get handlers, which is why Route checks for both
  // methods. A null reader tells run that there is no body to read.
  server.Get(kSitePaths, [run](const httplib::Request& request, httplib::Response& response) {
    run(request, nullptr, response);
  });
  // Handlers that take a ContentReader are kept in a list of their own, so this one and the plain
  // Post handler below can share the same pattern.
  server.Post(kSitePaths, [run](const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& reader) { run(request, &reader, response); });
  // A POST without a body (no Content-Length) comes here.
  server.Post(kSitePaths, [run](const httplib::Request& request, httplib::Response& response) {
    run(request, nullptr, response);
  });
  return true;
}

}  // namespace zemra::host::pages
