// zemra serve [--listen 127.0.0.1:8080] [--upload-dir DIR] [--max-body BYTES] [limit options]
// The HTTP side is cpp-httplib from Debian (libcpp-httplib-dev): a maintained library that brings
// the request parsing, and whose content-reader handlers let a page pull the body off the socket
// while it arrives instead of receiving it buffered whole. Connections, workers and deadlines are
// GuardedServer's (host/pages), with the limits of host/pages/page_settings.h.
#include "host/serve_command.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "host/command_options.h"
#include "host/pages/descriptor_budget.h"
#include "host/pages/body_route.h"
#include "host/pages/access_log.h"
#include "host/pages/guarded_server.h"
#include "host/pages/html.h"
#include "host/pages/pages.h"
#include "host/pages/request_body.h"
#include "host/pages/script_pages.h"
#include "platform/asp/server_log.h"
#include "platform/com/creation.h"

namespace zemra::host {

namespace {

// The usage's lines of options, for a usage error: every option, without the description (the
// lines that start with two blanks and a word).
std::string ShortUsage() {
  const std::string usage = kServeUsage;
  size_t end = 0;
  while (end < usage.size()) {
    const size_t next = usage.find('\n', end);
    if (next == std::string::npos) return usage;
    if (usage.compare(next + 1, 2, "  ") == 0 && next + 3 < usage.size() && usage[next + 3] != ' ') return usage.substr(0, next + 1);
    end = next + 1;
  }
  return usage;
}

using zemra::host::pages::AddChartPage;
using zemra::host::pages::LogAccess;
using zemra::host::pages::MarkRequestStart;
using zemra::host::pages::AddPages;
using zemra::host::pages::AddScriptPages;
using zemra::host::pages::AnswerExpectation;
using zemra::host::pages::ConnectionCap;
using zemra::host::pages::ForgetExpectation;
using zemra::host::pages::FindPageLimit;
using zemra::host::pages::GuardedServer;
using zemra::host::pages::HtmlPage;
using zemra::host::pages::KeepRawContentType;
using zemra::host::pages::kPageLimits;
using zemra::host::pages::kScriptPageOptions;
using zemra::host::pages::PageLimit;
using zemra::host::pages::PageSettings;
using zemra::host::pages::ReadScriptPageOptions;
using zemra::host::pages::ScriptPageOptions;
using zemra::host::pages::SetPageLimit;
using zemra::host::pages::SetPageLimitsFromEnvironment;

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  bool help = false;  // --help among the options
  PageSettings pages;
};

bool ParseListen(const std::string& text, ServeOptions* o) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return false;
  const std::string port = text.substr(colon + 1);
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5) return false;
  o->port = std::stoi(port);
  o->host = host;
  return o->port <= 65535;
}

// The server's own options and the script pages' options.
OptionRules ServeRules() {
  OptionRules rules;
  rules.valued = {"--listen", "--upload-dir"};
  for (const PageLimit& limit : kPageLimits) rules.valued.push_back(limit.option);
  rules.valued.insert(rules.valued.end(), kScriptPageOptions.begin(), kScriptPageOptions.end());
  return rules;
}

// The limits come from the environment first; options override them.
bool ParseServe(const CommandOptions& options, ServeOptions* o, std::string* error) {
  if (!SetPageLimitsFromEnvironment(&o->pages, error)) return false;
  o->help = options.help;
  if (o->help) return true;
  if (options.Has("--listen") && !ParseListen(options.Get("--listen"), o)) {
    *error = "--listen takes HOST:PORT, not " + options.Get("--listen");
    return false;
  }
  for (const PageLimit& limit : kPageLimits)
    if (options.Has(limit.option) && !SetPageLimit(limit, options.Get(limit.option), &o->pages, error)) return false;
  const std::string uploadDir = options.Has("--upload-dir") ? options.Get("--upload-dir") : ".";
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(uploadDir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    *error = "the upload folder " + uploadDir + " is not a folder";
    return false;
  }
  o->pages.uploadDir = dir.lexically_normal().string();
  if (o->pages.uploadDir.size() > 1 && o->pages.uploadDir.back() == '/') o->pages.uploadDir.pop_back();
  return true;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 507: return "Insufficient Storage";
    default: return status >= 500 ? "Server Error" : "Error";
  }
}

void Configure(httplib::Server& server, const PageSettings& settings) {
  // One request per connection: a page may leave a body unread (refused, not wanted), and the only
  // safe way on from there is to end the connection.
  server.set_keep_alive_max_count(1);
  // The library's default adds SO_REUSEPORT, with which a second server would share a busy port
  // silently; a restart only needs SO_REUSEADDR.
  server.set_socket_options([](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // same-origin, not no-referrer: under no-referrer a browser names even this site's own form posts
  // "Origin: null", and the pages that act could no longer tell them from another site's; other sites
  // still learn nothing of the addresses here.
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                              {"Content-Security-Policy",
                               "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; "
                               "frame-ancestors 'none'"},
                              {"Referrer-Policy", "same-origin"}});

  // The request object is the library's own (it is const only in the handler's signature); changing
  // its headers before routing is what keeps the body raw for the pages.
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    MarkRequestStart();
    KeepRawContentType(const_cast<httplib::Request&>(request));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // A client that waits for 100 Continue learns of a refusal before it sends the body.
  server.set_expect_100_continue_handler([settings](const httplib::Request& request, httplib::Response& response) {
    return AnswerExpectation(request, response, settings);
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.status = 500;
    response.set_content(HtmlPage("Server error", "<h1>Server error</h1>\n<p>The page could not be served.</p>\n"),
                         "text/html; charset=utf-8");
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const std::string title = std::to_string(response.status) + " " + ReasonPhrase(response.status);
    response.set_content(HtmlPage(title, "<h1>" + asp::HtmlEncode(title) + "</h1>\n"), "text/html; charset=utf-8");
  });
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    ForgetExpectation();  // room claimed for a body that no page took
    LogAccess(request, response);
  });
  AddPages(server, settings);
}

std::string UrlHost(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

int RunServe(const std::vector<std::string>& givenArgs) {
  ServeOptions options;
  std::string error;
  // One reading of the command line; the script pages' values are checked first, then the server's.
  CommandOptions given;
  const bool known = ParseCommandOptions(givenArgs, "", ServeRules(), &given);
  ScriptPageOptions scriptPages;
  if (known && !given.help && !ReadScriptPageOptions(given, &scriptPages, &error)) {
    std::cerr << "zemra serve: " << error << "\n" << ShortUsage();
    return 2;
  }
  if (!known) error = "unknown or incomplete option " + given.refusedWord;
  if (!known || !ParseServe(given, &options, &error)) {
    std::cerr << "zemra serve: " << error << "\n" << ShortUsage();
    return 2;
  }
  if (options.help) {
    std::cout << kServeUsage;
    return 0;
  }
  CLSID clsid;
  if (FAILED(CLSIDFromProgIDA("ZEMRA.FileUpload", &clsid)))
    std::cerr << "zemra serve: ZEMRA.FileUpload is not registered; the upload page cannot work until "
                 "`zemra register ZEMRAFileUpload.so` has run\n";

  // Signals are taken by one thread of ours; every other thread, the library's included, keeps them
  // blocked. SIGUSR1 only wakes that thread when the server ends on its own.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that went away is a failed write, not the end of the server

  // Connections stay below the descriptor limit found now, with room left for the files, database
  // connections and spool files of the requests being served.
  uint64_t descriptorLimit = 0;
  const uint64_t wantedConnections = options.pages.maxConnections;
  options.pages.maxConnections = ConnectionCap(wantedConnections, options.pages.reservedFiles, &descriptorLimit);
  std::string capLine = "zemra serve: at most " + std::to_string(options.pages.maxConnections) + " connections at once";
  if (descriptorLimit == 0) {
    capLine += " (no descriptor limit)";
  } else {
    capLine += " (descriptor limit " + std::to_string(descriptorLimit) + ", " +
               std::to_string(options.pages.reservedFiles) + " kept for files, databases and the spool" +
               (options.pages.maxConnections < wantedConnections ? "; " + std::to_string(wantedConnections) + " asked" : "") +
               ")";
  }
  asp::WriteServerLog(capLine);

  GuardedServer server(options.pages);
  // Script pages come before the built-in pages, so that the site's index.asp answers "/".
  if (!scriptPages.dir.empty() && !AddScriptPages(server, scriptPages, options.pages, &error)) {
    std::cerr << "zemra serve: " << error << "\n";
    return 2;
  }
  AddChartPage(server, options.pages);
  Configure(server, options.pages);
  int port = options.port;
  errno = 0;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    // The library gives no reason of its own; the system's is left from its failed call.
    const int why = errno;
    std::cerr << "zemra serve: cannot listen on " << UrlHost(options.host) << ":" << options.port
              << (why != 0 ? std::string(": ") + std::strerror(why) : std::string()) << "\n";
    return 1;
  }
  std::cout << "listening on http://" << UrlHost(options.host) << ":" << port << std::endl;

  std::mutex mutex;
  std::condition_variable ended;
  bool listenEnded = false;
  std::atomic<bool> stoppedBySignal{false};
  std::thread signalThread([&] {
    int received = 0;
    sigwait(&signals, &received);
    if (received == SIGUSR1) return;
    stoppedBySignal = true;
    // stop() acts only once the server runs; a signal that comes before that waits for it.
    std::unique_lock<std::mutex> lock(mutex);
    while (!listenEnded) {
      if (server.is_running()) {
        server.stop();
        return;
      }
      ended.wait_for(lock, std::chrono::milliseconds(20));
    }
  });

  const bool ok = server.listen_after_bind();
  {
    std::lock_guard<std::mutex> lock(mutex);
    listenEnded = true;
  }
  ended.notify_all();
  if (!stoppedBySignal) pthread_kill(signalThread.native_handle(), SIGUSR1);
  signalThread.join();
  if (stoppedBySignal) {
    std::cerr << "zemra serve: stopped\n";
    return 0;
  }
  std::cerr << "zemra serve: the server ended" << (ok ? "" : " with an error") << "\n";
  return 1;
}

const char* const kServeUsage =
    "usage: zemra serve [--listen HOST:PORT] [--upload-dir DIR] [--max-body BYTES] [--pages DIR]\n"
    "                   [--script-language VBScript|JScript] [--script-timeout SECONDS]\n"
    "                   [--page-errors detailed|plain] [--max-header-bytes BYTES] [--max-headers N]\n"
    "                   [--header-timeout SECONDS] [--body-timeout SECONDS] [--body-min-rate BYTES]\n"
    "                   [--body-rate-window SECONDS] [--send-timeout SECONDS] [--max-parts N]\n"
    "                   [--workers N] [--max-queue N] [--max-connections N] [--reserved-files N]\n"
    "                   [--max-header-connections N] [--max-header-connections-per-address N]\n"
    "                   [--retry-after SECONDS] [--shown-value N] [--max-part-header BYTES]\n"
    "                   [--max-fields N] [--max-form BYTES]\n"
    "                   [--max-sessions N] [--session-rate N]\n"
    "  serves the upload page at /upload, the project chart at /chart and, with --pages, the script\n"
    "  pages and files of DIR, until SIGINT or SIGTERM; --listen defaults to 127.0.0.1:8080 (port 0\n"
    "  takes a free one), --upload-dir to the current folder, --max-body to 1G (K, M, G); a page without\n"
    "  a LANGUAGE directive is VBScript unless --script-language says otherwise; every limit also reads\n"
    "  its ZEMRA_SERVE_* setting (the README's table gives the defaults)\n";

}  // namespace zemra::host
