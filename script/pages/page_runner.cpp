// One page run.
#include "script/pages/page_runner.h"

#include <atomic>

#include "platform/asp/script_context.h"
#include "platform/asp/script_server.h"
#include "platform/asp/script_state_objects.h"
#include "platform/asp/server_log.h"
#include "platform/com/com_ptr.h"
#include "script/engine.h"
#include "script/pages/page_code.h"
#include "script/pages/page_source.h"
#include "script/pages/uploaded_file.h"

namespace zemra::script {

using zemra::com::CComPtr;

namespace {

// The first cookie of that name in the header wins; a missing header or cookie gives "", the same
// result as a cookie with an empty value.
std::string CookieValue(const asp::NamedTexts& variables, const std::string& name) {
  for (const auto& [n, v] : variables) {
    if (n != "HTTP_COOKIE") continue;
    for (const auto& [cookie, value] : asp::ParseCookieHeader(v))
      if (cookie == name) return value;
  }
  return "";
}

// Both texts are HTML-encoded here, so callers pass them raw; an empty detail drops the whole pre
// block.
std::string ErrorHtml(const std::string& title, const std::string& detail) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + asp::HtmlEncode(title) +
         "</title></head>\n<body>\n<h1>" + asp::HtmlEncode(title) + "</h1>\n<p>The page could not be completed.</p>\n" +
         (detail.empty() ? "" : "<pre>" + asp::HtmlEncode(detail) + "</pre>\n") + "</body></html>\n";
}

std::string Variable(const asp::NamedTexts& variables, const std::string& name) {
  for (const auto& [n, v] : variables)
    if (n == name) return v;
  return "";
}

// A page that needed a new session for a client that has started too many: 429, come back later.
asp::ResponseOutput TooManySessionsOutput() {
  asp::ResponseOutput out;
  out.status = 429;
  out.reason = "Too Many Requests";
  out.contentType = "text/html";
  out.charset = "utf-8";
  out.headers.emplace_back("Retry-After", "60");
  out.body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Too many sessions</title></head>\n"
             "<body>\n<h1>Too many sessions</h1>\n<p>Your address has started more sessions than this server allows in "
             "a minute. Try again in a minute.</p>\n</body></html>\n";
  return out;
}

// With show false the client gets only the general text; the detail reaches the log through the
// callers, which write it there themselves.
asp::ResponseOutput ErrorOutput(const std::string& detail, bool show) {
  asp::ResponseOutput out;
  out.status = 500;
  out.reason = "Internal Server Error";
  out.contentType = "text/html";
  out.charset = "utf-8";
  out.body = ErrorHtml("Server error", show ? detail : "");
  return out;
}

}  // namespace

// Each failure comes back as a response, not as an error code: 500 in general, 429 for a refused
// session. Once headers are out, neither can replace the page any more.
asp::ResponseOutput RunScriptPage(const PageEnvironment& env, PageCall call) {
  const std::string name = env.site->SiteName(call.file);
  PageSource source;
  // Set before the read, since the engine is chosen from what this field holds after it.
  source.language = env.defaultLanguage;
  std::string error;
  if (!ReadPageSource(*env.site, call.file, &source, &error)) {
    asp::WriteServerLog("zemra serve: " + error);
    return ErrorOutput(error, call.showDetails);
  }
  std::unique_ptr<ScriptEngine> engine = CreateScriptEngine(source.language);
  if (!engine) {
    error = name + ": no script engine for the language \"" + source.language + "\"";
    asp::WriteServerLog("zemra serve: " + error);
    return ErrorOutput(error, call.showDetails);
  }
  const PageCode code = MakePageCode(source, *engine);

  // Both the response's callback and the watchdog set stopped; only the watchdog sets timedOut,
  // which tells the two apart after the run.
  std::atomic<bool> stopped{false};
  std::atomic<bool> timedOut{false};
  ScriptEngine* running = engine.get();
  const auto started = Watchdog::Clock::now();
  long timeout = env.scriptTimeoutSeconds;
  long token = 0;

  // Both values are copied out here because call.request is moved into the request object below.
  const std::string cookieId = CookieValue(call.request.serverVariables, env.sessionCookie);
  const std::string clientAddress = Variable(call.request.serverVariables, "REMOTE_ADDR");
  CComPtr<asp::ScriptResponse> response;
  response.Attach(new asp::ScriptResponse([&] {
                                          stopped = true;
    running->Interrupt();
  }));
  // The response gets a pointer to the blocks, and the generated code names them by index, so code
  // must stay alive and unchanged for as long as the page can write.
  response->SetBlocks(&code.blocks);
  CComPtr<asp::ScriptRequest> request;
  request.Attach(new asp::ScriptRequest(std::move(call.request)));
  asp::ServerHooks hooks;
  hooks.mapPath = [&](const std::string& path, std::string* file, std::string* why) {
    return env.site->MapPath(call.urlPath, path, file);
  };
  hooks.scriptTimeout = [&] { return timeout; };
  // The new limit counts from the start of the page, not from this call: a script that sets 90
  // after 20 s has 70 s left.
  hooks.setScriptTimeout = [&](long seconds) {
    timeout = seconds;
    env.watchdog->Move(token, started + std::chrono::seconds(seconds));
  };
  hooks.uploadedFile = [&](const std::string& name) { return UploadedFilePath(env.uploadFolder, name); };
  CComPtr<asp::ScriptServer> server;
  server.Attach(new asp::ScriptServer(hooks));
  asp::ScriptResponse* responseRaw = response;
  CComPtr<asp::ScriptSession> session;
  session.Attach(new asp::ScriptSession(env.sessions, cookieId, env.sessionCookie,
                                        [responseRaw](const std::string& c) { responseRaw->AddHostCookie(c); },
                                        clientAddress));
  CComPtr<asp::ScriptApplication> application;
  // Interrupt lets a component's member finish first, so the application object gets its own way
  // to ask whether the run was stopped.
  application.Attach(new asp::ScriptApplication(env.application, [&] { return stopped.load(); }));
  CComPtr<asp::ScriptContext> context;
  context.Attach(new asp::ScriptContext(request, response, server, session, application));
  server->SetContext(context);

  ScriptError scriptError;
  // A failed parse skips the watch and the run but still goes through the teardown below.
  bool ok = engine->Parse(code.code, name, &scriptError);
  if (ok) {
    engine->AddNamedObject("Request", request);
    engine->AddNamedObject("Response", response);
    engine->AddNamedObject("Server", server);
    engine->AddNamedObject("Session", session);
    engine->AddNamedObject("Application", application);
    // The token is stored before Run, so a script that changes its time-out moves this watch.
    // Reading and compiling the page have already used part of the limit.
    token = env.watchdog->Watch(started + std::chrono::seconds(timeout), [&] {
      // Set before the interrupt, so that the flag already stands when Run returns because of it.
      timedOut = true;
      stopped = true;
      running->Interrupt();
    });
    ok = engine->Run(&scriptError);
    // Has to precede engine.reset(), because the watch's callback calls the engine through a raw
    // pointer.
    env.watchdog->Forget(token);
  }
  // The page ends for its components before the script's own references go.
  server->EndPage();
  session->EndPage();
  application->EndPage();
  engine.reset();
  // Context and server were each handed the other; this undoes the server's side before the local
  // pointers go.
  server->SetContext(nullptr);

  // A script that ends its response also stops with kInterrupted. That counts as a normal finish
  // unless the time limit struck too, in which case the time-out is reported.
  const bool ended = !ok && scriptError.kind == ScriptError::Kind::kInterrupted && response->Ended() && !timedOut;
  if (!ok && !ended) {
    const SourcePosition where = code.Locate(scriptError.line);
    std::string detail;
    if (timedOut)
      detail = where.file + ": the page ran longer than its time limit of " + std::to_string(timeout) + " s";
    else
      detail = where.file + " line " + std::to_string(where.line) + ": " + scriptError.message;
    // A refused session replaces whatever the script error said, since that error may be only its
    // consequence.
    if (session->Refused()) detail = where.file + ": no new session for " + clientAddress + ", which started too many";
    asp::WriteServerLog("zemra serve: " + detail);
    if (session->Refused() && !response->HeadersSent()) return TooManySessionsOutput();
    if (!response->HeadersSent()) {
      asp::ResponseOutput out = ErrorOutput(detail, call.showDetails);
      // The error page replaces the page's own body and headers, but cookies already set during
      // the run are carried over.
      for (const std::string& c : response->TakeOutput().setCookies) out.setCookies.push_back(c);
      return out;
    }
    // The headers are out already: the error can only follow what was sent.
    response->AppendText("\n<p>The page could not be completed.</p>\n");
  }
  return response->TakeOutput();
}

}  // namespace zemra::script
