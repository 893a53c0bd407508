// The page framework through real HTTP (curl against `zemra serve --pages`): includes, the Request
// collections and their order, Response buffering, End and headers, sessions across requests and
// their expiry, the application lock under fifty pages at once, a runaway page ended while others are
// served, HRESULTs and thrown errors, and path tricks refused; each once with a site in JScript and
// once with the same site in VBScript.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/serve/serve_process.h"

namespace {

using zemra::test::Child;
using zemra::test::Environment;
using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// One answer as curl saw it. The status is -1 when curl itself failed, and headers holds the raw
// header block, status line included.
struct Reply {
  int status = 0;
  std::string headers;
  std::string body;
};

// The fixture site: every page a test needs, written before the server starts, in JScript.
const std::vector<std::pair<std::string, std::string>> kJScriptPages = {
    {"index.asp", "<%@ LANGUAGE=\"JScript\" %>\n<!--#include file=\"inc/head.inc\"-->\n<p>home</p>\n"},
    {"inc/head.inc", "<title><%= title() %></title><!--#include virtual=\"/inc/lib.inc\"-->\n"},
    {"inc/lib.inc", "<% function title() { return 'T' + (1 + 1); } %>"},
    {"sub/nested.asp", "<!--#include file=\"../inc/lib.inc\"--><%= title() %>"},
    {"cycle.asp", "<!--#include file=\"cycle.inc\"-->"},
    {"cycle.inc", "<!--#include file=\"cycle.inc\"-->"},
    {"escape.asp", "<!--#include file=\"../../etc/passwd\"-->"},
    {"lookup.asp",
     "q=<%= Request.QueryString(\"a\") %>;f=<%= Request.Form(\"a\") %>;c=<%= Request.Cookies(\"a\") %>;"
     "any=<%= Request(\"a\") %>;only=<%= Request(\"b\") %>;n=<%= Request.QueryString.Count %>;"
     "multi=<%= Request.QueryString(\"m\") %>;bytes=<%= Request.TotalBytes %>;"
     "method=<%= Request.ServerVariables(\"REQUEST_METHOD\") %>;missing=<%= Request(\"zz\") === undefined %>"
     "<% for (var e = new Enumerator(Request.QueryString); !e.atEnd(); e.moveNext()) Response.Write(';' + e.item()); %>"},
    {"binary.asp",
     "<% var b = Request.BinaryRead(Request.TotalBytes); Response.Write('read ' + b.length + ' first ' + b[0]);"
     "try { Request.Form('a'); } catch (e) { Response.Write(';form refused'); } %>"},
    {"formfirst.asp",
     "<% Request.Form('a'); try { Request.BinaryRead(1); } catch (e) { Response.Write('binary refused'); } %>"},
    {"buffer.asp",
     "one<% Response.Clear(); %>two<% Response.Flush(); %>three<% Response.Clear(); %>four"
     "<% try { Response.Status = '404 Not Found'; } catch (e) { Response.Write(' status refused'); } %>"},
    {"end.asp",
     "<% Response.Status = '202 Accepted'; Response.AddHeader('X-Page', 'yes'); Response.Write('kept');"
     "Response.End(); Application['afterEnd'] = 'ran'; Response.Write('lost'); %>lost too"},
    {"afterend.asp", "<%= Application('afterEnd') === undefined ? 'never ran' : 'ran' %>"},
    {"redirect.asp", "<% Response.Write('gone'); Response.Redirect('/index.asp'); Response.Write('lost'); %>"},
    {"header.asp",
     "<% try { Response.AddHeader('X-A', 'v\\r\\nSet-Cookie: evil=1'); } catch (e) { Response.Write('refused'); }"
     "Response.ContentType = 'text/plain'; Response.Cookies['flavour'] = 0; %>"},
    {"cookie.asp", "<% Response.Cookies('flavour').Item = 'oat meal'; Response.Cookies('flavour').Path = '/sub'; %>ok"},
    {"session.asp",
     "<% if (Request('timeout')) Session.Timeout = Number(Request('timeout'));"
     "Session['count'] = (Session('count') || 0) + 1; %>count=<%= Session('count') %>;id=<%= Session.SessionID %>"},
    {"abandon.asp", "<% Session.Abandon(); %>abandoned"},
    {"nosession.asp", "no session here"},
    {"counter.asp",
     "<% Application.Lock(); var n = Application('n') || 0; for (var i = 0; i < 20000; i++) {}"
     "Application['n'] = n + 1; Application.Unlock(); %><%= n + 1 %>"},
    {"total.asp", "<%= Application('n') %>"},
    {"loop.asp", "<% Server.ScriptTimeout = 2; while (true) { try { for (;;) {} } catch (e) {} } %>"},
    {"hresult.asp",
     "<% var up = Server.CreateObject('ZEMRA.FileUpload');"
     "try { up.GetFileSize('a', 'b'); } catch (e) { Response.Write('caught ' + (e.number >>> 0).toString(16)); }"
     "try { Server.CreateObject('No.Such'); } catch (e) { Response.Write(' and ' + (e.number >>> 0).toString(16)); }"
     "Response.Write(' items ' + up.GetItemCount()); %>"},
    {"deep.asp", "<p>x</p>\n<!--#include file=\"inc/bad.inc\"-->\n<% broken(); %>"},
    {"inc/bad.inc", "<% function broken() {\n  var a = 1;\n  return a.no.such;\n} %>"},
    {"spin.asp", "<% for (;;) {} %>"},
    {"throw.asp", "<p>partial</p>\n<%\nvar secret = 'source text';\nthrow new Error('page broke');\n%>"},
    {"mappath.asp",
     "<%= Server.MapPath('x.txt') %>|<%= Server.MapPath('/sub/y') %>|"
     "<% try { Server.MapPath('../../..'); } catch (e) { Response.Write('refused'); } %>"},
    {"plain.txt", "just text\n"},
    {".hidden.txt", "secret\n"},
};

// The same site in VBScript. Its pages name no language: VBScript is the default.
const std::vector<std::pair<std::string, std::string>> kVBScriptPages = {
    {"index.asp", "<!--#include file=\"inc/head.inc\"-->\n<p>home</p>\n"},
    {"inc/head.inc", "<title><%= Title() %></title><!--#include virtual=\"/inc/lib.inc\"-->\n"},
    {"inc/lib.inc", "<% Function Title() : Title = \"T\" & (1 + 1) : End Function %>"},
    {"sub/nested.asp", "<!--#include file=\"../inc/lib.inc\"--><%= Title() %>"},
    {"cycle.asp", "<!--#include file=\"cycle.inc\"-->"},
    {"cycle.inc", "<!--#include file=\"cycle.inc\"-->"},
    {"escape.asp", "<!--#include file=\"../../etc/passwd\"-->"},
    {"lookup.asp",
     "q=<%= Request.QueryString(\"a\") %>;f=<%= Request.Form(\"a\") %>;c=<%= Request.Cookies(\"a\") %>;"
     "any=<%= Request(\"a\") %>;only=<%= Request(\"b\") %>;n=<%= Request.QueryString.Count %>;"
     "multi=<%= Request.QueryString(\"m\") %>;bytes=<%= Request.TotalBytes %>;"
     "method=<%= Request.ServerVariables(\"REQUEST_METHOD\") %>;missing=<%= IsEmpty(Request(\"zz\")) %>"
     "<% Dim k : For Each k In Request.QueryString : Response.Write \";\" & k : Next %>"},
    {"binary.asp",
     "<% Dim b : b = Request.BinaryRead(Request.TotalBytes)\n"
     "Response.Write \"read \" & LenB(b) & \" first \" & AscB(b)\n"
     "On Error Resume Next\nRequest.Form \"a\"\nIf Err.Number <> 0 Then Response.Write \";form refused\"\n%>"},
    {"formfirst.asp",
     "<% Dim f : f = Request.Form(\"a\")\nOn Error Resume Next\nRequest.BinaryRead 1\n"
     "If Err.Number <> 0 Then Response.Write \"binary refused\"\n%>"},
    {"buffer.asp",
     "one<% Response.Clear %>two<% Response.Flush %>three<% Response.Clear %>four"
     "<% On Error Resume Next\nResponse.Status = \"404 Not Found\"\nIf Err.Number <> 0 Then Response.Write \" status refused\"\n%>"},
    {"end.asp",
     "<% Response.Status = \"202 Accepted\" : Response.AddHeader \"X-Page\", \"yes\" : Response.Write \"kept\"\n"
     "Response.End\nApplication(\"afterEnd\") = \"ran\" : Response.Write \"lost\" %>lost too"},
    {"afterend.asp", "<% If IsEmpty(Application(\"afterEnd\")) Then Response.Write \"never ran\" Else Response.Write \"ran\" %>"},
    {"redirect.asp", "<% Response.Write \"gone\" : Response.Redirect \"/index.asp\" : Response.Write \"lost\" %>"},
    {"header.asp",
     "<% On Error Resume Next\nResponse.AddHeader \"X-A\", \"v\" & vbCrLf & \"Set-Cookie: evil=1\"\n"
     "If Err.Number <> 0 Then Response.Write \"refused\"\nOn Error GoTo 0\n"
     "Response.ContentType = \"text/plain\" : Response.Cookies(\"flavour\") = 0 %>"},
    {"cookie.asp", "<% Response.Cookies(\"flavour\") = \"oat meal\" : Response.Cookies(\"flavour\").Path = \"/sub\" %>ok"},
    {"session.asp",
     "<% If Request(\"timeout\") <> \"\" Then Session.Timeout = CDbl(Request(\"timeout\"))\n"
     "Session(\"count\") = Session(\"count\") + 1 %>count=<%= Session(\"count\") %>;id=<%= Session.SessionID %>"},
    {"abandon.asp", "<% Session.Abandon %>abandoned"},
    {"nosession.asp", "no session here"},
    {"counter.asp",
     "<% Dim n, i : Application.Lock : n = Application(\"n\")\nFor i = 1 To 20000 : Next\n"
     "Application(\"n\") = n + 1 : Application.Unlock %><%= n + 1 %>"},
    {"total.asp", "<%= Application(\"n\") %>"},
    {"loop.asp", "<% Server.ScriptTimeout = 2\nOn Error Resume Next\nDo\n  Do : Loop\nLoop %>"},
    {"hresult.asp",
     "<% Dim up, none : Set up = Server.CreateObject(\"ZEMRA.FileUpload\")\nOn Error Resume Next\n"
     "up.GetFileSize \"a\", \"b\"\nResponse.Write \"caught \" & Err.Number\nErr.Clear\n"
     "Set none = Server.CreateObject(\"No.Such\")\nResponse.Write \" and \" & Err.Number\n"
     "On Error GoTo 0\nResponse.Write \" items \" & up.GetItemCount() %>"},
    {"deep.asp", "<p>x</p>\n<!--#include file=\"inc/bad.inc\"-->\n<% Broken %>"},
    {"inc/bad.inc", "<% Sub Broken()\n  Dim a : a = 1\n  a.No.Such\nEnd Sub %>"},
    {"spin.asp", "<% Do : Loop %>"},
    {"throw.asp", "<p>partial</p>\n<%\nDim secret : secret = \"source text\"\nErr.Raise 5000, \"page\", \"page broke\"\n%>"},
    {"mappath.asp",
     "<%= Server.MapPath(\"x.txt\") %>|<%= Server.MapPath(\"/sub/y\") %>|"
     "<% On Error Resume Next\nServer.MapPath \"../../..\"\nIf Err.Number <> 0 Then Response.Write \"refused\"\n%>"},
    {"plain.txt", "just text\n"},
    {".hidden.txt", "secret\n"},
};

// A language's site and what the server's log says of its errors.
struct Language {
  // Becomes the suffix of the test names, so it must be made of characters that googletest accepts
  // there. One test also compares it to choose the language of a page it writes.
  std::string name;
  // Points at one of the two site tables above, which live as long as the program.
  const std::vector<std::pair<std::string, std::string>>* pages;
  std::vector<std::string> serveArgs;  // VBScript is the server's default language
  std::string thrown;                  // the log's text of throw.asp's error
  std::string deep;                    // the log's text of the error inside inc/bad.inc
  // hresult.asp: the numbers that script sees for a call with too many arguments and an unknown
  // ProgID (VBScript gives its own numbers for these dispatch failures: 450 and 429).
  std::string caught;
};

// googletest finds this by argument lookup when it prints a parameter; without it a failure would
// show the bytes of the struct.
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

const Language kLanguages[] = {
    {"JScript", &kJScriptPages, {"--script-language", "JScript"}, "/throw.asp line 4: Error: page broke",
     "/inc/bad.inc line 3: TypeError", "caught 8002000e and 80040154 items 0"},
    {"VBScript", &kVBScriptPages, {}, "/throw.asp line 4: VBScript runtime error 5000: page broke",
     "/inc/bad.inc line 3: VBScript runtime error 424: Object required", "caught 450 and 429 items 0"},
};

// Runs each test once for every language. SetUp writes the site and registers the upload
// component, but the test itself calls Start, so that it can add pages or server options first.
// Get then makes one request through curl, and TearDown stops the server.
class Pages : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    // Used both for the registration below and for the server, so that the server finds the
    // component registered here. Spool files go to the test's top folder, where
    // BodyLimitsHoldOnScriptPages looks for leftovers.
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_SPOOL_DIR", m_dir.Path()}};
    // mkdir makes one level at a time, so site has to come before the folders in it.
    for (const char* d : {"site", "site/inc", "site/sub", "scratch", "outside"})
      ASSERT_EQ(mkdir(m_dir.File(d).c_str(), 0700), 0);
    for (const auto& [name, text] : *GetParam().pages) WriteFile(Site() + "/" + name, text);
    // A file outside the site, reachable through two links in it: one to its folder and one to the
    // file itself. PathTricksAreRefusedAndSourceNeverSent asks for it both ways.
    WriteFile(m_dir.File("outside/leak.txt"), "outside\n");
    ASSERT_EQ(symlink(m_dir.File("outside").c_str(), (Site() + "/out").c_str()), 0);
    ASSERT_EQ(symlink(m_dir.File("outside/leak.txt").c_str(), (Site() + "/leak.txt").c_str()), 0);
    // hresult.asp creates ZEMRA.FileUpload, which this registration provides.
    ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_UPLOAD_LIB}, m_env);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // Starts the server with the arguments of the language and then those of the test. A port above
  // 0 is the sign that it came up; otherwise the log is shown.
  void Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--pages", Site(), "--upload-dir", m_dir.File("scratch")};
    args.insert(args.end(), GetParam().serveArgs.begin(), GetParam().serveArgs.end());
    args.insert(args.end(), extra.begin(), extra.end());
    m_server = std::make_unique<ServeProcess>(args, m_env, m_dir.Path());
    ASSERT_GT(m_server->Port(), 0) << m_server->Log();
  }

  void TearDown() override {
    // There is no server when SetUp failed or the test ended before Start. The server must exit
    // with 0 on SIGTERM, so one that crashed during the test is noticed here too.
    if (m_server) {
      EXPECT_EQ(m_server->Stop(SIGTERM), 0) << m_server->Log();
    }
  }

  // Builds one curl call whose body and headers go to files numbered n, leaving only the status
  // code on standard output. Calls must not share a number within a test, or they overwrite each
  // other's files: Get counts up from 0, the runaway page takes 900 and the concurrent pages start
  // at 1000.
  std::vector<std::string> CurlArgs(const std::vector<std::string>& args, const std::string& path, int n) {
    const std::string stem = m_dir.File("scratch/r" + std::to_string(n));
    // Without --path-as-is curl would resolve /sub/../plain.txt to /plain.txt itself, and the
    // server would never see the trick. Redirects are not followed, so a 302 or 301 stays visible.
    std::vector<std::string> argv = {ZEMRA_TEST_CURL, "-s", "--path-as-is", "--max-time", "60", "-o", stem + ".body",
                                     "-D", stem + ".head", "-w", "%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(m_server->Url(path));
    return argv;
  }

  // Waits for the answer before returning. Tests that need overlapping requests start CurlArgs in
  // a Child instead.
  Reply Get(const std::string& path, const std::vector<std::string>& args = {}) {
    const int n = m_count++;
    ProcessResult r = RunProcess(CurlArgs(args, path, n), {}, 90);
    const std::string stem = m_dir.File("scratch/r" + std::to_string(n));
    // curl exits with 0 for an HTTP error too, so a 404 or 500 arrives here as a normal status.
    // Only a failure such as a lost connection or a timeout gives -1.
    return {r.status == 0 ? std::atoi(r.out.c_str()) : -1, ReadFile(stem + ".head"), ReadFile(stem + ".body")};
  }

  std::string Site() const { return m_dir.File("site"); }

  // Declared first and therefore destroyed last, after the server that works in this folder.
  TempDir m_dir;
  Environment m_env;
  std::unique_ptr<ServeProcess> m_server;
  int m_count = 0;
};

TEST_P(Pages, IncludesResolveInsideTheSiteOnly) {
  Start();
  // The folder address is answered by index.asp, which includes inc/head.inc, which includes
  // inc/lib.inc by a path from the site's root. The title is "T" joined to 1 + 1, so T2 shows that
  // the function from the innermost file ran.
  Reply home = Get("/");
  EXPECT_EQ(home.status, 200);
  EXPECT_TRUE(Contains(home.body, "<title>T2</title>")) << home.body;
  EXPECT_TRUE(Contains(home.body, "<p>home</p>"));
  EXPECT_FALSE(Contains(home.body, "<%"));
  // The same library reached by a relative path that climbs out of sub but stays inside the site.
  EXPECT_EQ(Get("/sub/nested.asp").body, "T2");
  for (const char* page : {"/cycle.asp", "/escape.asp"}) {
    Reply r = Get(page);
    EXPECT_EQ(r.status, 500) << page;
    // The visitor gets no word about the include; the reason is looked for in the log below.
    EXPECT_FALSE(Contains(r.body, "include")) << r.body;
  }
  // The log names cycle.inc and not cycle.asp, because the include that closes the circle stands
  // in cycle.inc.
  EXPECT_TRUE(Contains(m_server->Log(), "/cycle.inc line 1: the include \"cycle.inc\" includes itself"));
  EXPECT_TRUE(Contains(m_server->Log(), "/escape.asp line 1: the include \"../../etc/passwd\" is no file inside"));
}

TEST_P(Pages, RequestCollectionsAndTheirOrder) {
  Start();
  // The name a is sent in all three places at once, and b only in the form. --data makes the
  // request a POST.
  Reply r = Get("/lookup.asp?a=query&m=1&m=2", {"-b", "a=cookie", "--data", "a=form&b=form%20b"});
  EXPECT_EQ(r.status, 200);
  // Request("a") takes the query's value although form and cookie have one too, and b falls
  // through to the form, with %20 decoded. The count is 2 because both values of m belong to one
  // key, and reading m joins them. The body a=form&b=form%20b is 17 bytes long. The enumeration at
  // the end yields the keys a and m, not their values.
  EXPECT_EQ(r.body,
            "q=query;f=form;c=cookie;any=query;only=form b;n=2;multi=1, 2;bytes=17;method=POST;missing=True;a;m");
  // With neither query nor form the cookie is what remains.
  r = Get("/lookup.asp", {"-b", "a=cookie"});
  EXPECT_TRUE(Contains(r.body, "any=cookie;")) << r.body;

  // The literal is split because a hexadecimal escape would otherwise take the following letters
  // abc as further digits. The body is four bytes and begins with 0x7f, or 127. Once it has been
  // read raw, the form is refused.
  EXPECT_EQ(Get("/binary.asp", {"--data-binary", "\x7f" "abc"}).body, "read 4 first 127;form refused");
  // The opposite order: reading the form first rules out BinaryRead.
  EXPECT_EQ(Get("/formfirst.asp", {"--data", "a=1"}).body, "binary refused");
}

TEST_P(Pages, ResponseBufferEndRedirectAndHeaders) {
  Start();
  // The page clears "one", flushes "two", clears "three" and ends with "four". The flush has
  // already sent the status and headers, which is why setting the status afterwards is refused.
  Reply r = Get("/buffer.asp");
  EXPECT_EQ(r.body, "twofour status refused");  // Clear keeps what was flushed

  r = Get("/end.asp");
  EXPECT_EQ(r.status, 202);
  EXPECT_EQ(r.body, "kept");
  EXPECT_TRUE(Contains(r.headers, "X-Page: yes"));
  // Has to follow the request for end.asp: had the script run on after Response.End, it would have
  // left a mark in Application, which outlives the page.
  EXPECT_EQ(Get("/afterend.asp").body, "never ran");

  // What the page wrote before redirecting is dropped from the buffer, not sent along with the
  // 302.
  r = Get("/redirect.asp");
  EXPECT_EQ(r.status, 302);
  EXPECT_TRUE(Contains(r.headers, "Location: /index.asp"));
  EXPECT_FALSE(Contains(r.body, "gone"));

  // The page tries to add a header whose value holds a line break followed by a cookie header. The
  // script must see an error, and the cookie must not appear among the headers.
  r = Get("/header.asp");
  EXPECT_EQ(r.body, "refused");
  EXPECT_FALSE(Contains(r.headers, "evil"));
  // The page sets only text/plain; the server adds the character set.
  EXPECT_TRUE(Contains(r.headers, "Content-Type: text/plain; charset=utf-8"));
  // The value 0 counts as false in script but is still a value, so the cookie is sent, with the
  // whole site as its default path.
  EXPECT_TRUE(Contains(r.headers, "Set-Cookie: flavour=0; Path=/"));
  r = Get("/cookie.asp");
  // The blank in the value is percent-encoded, and the path set by the page replaces the default.
  EXPECT_TRUE(Contains(r.headers, "Set-Cookie: flavour=oat%20meal; Path=/sub")) << r.headers;
}

TEST_P(Pages, SessionsLastAcrossRequestsUntilTheyExpireOrAreAbandoned) {
  Start();
  // curl reads cookies from this file with -b and writes them back with -c. Each request is a new
  // process, so both are needed for the session to carry over.
  const std::string jar = m_dir.File("scratch/jar");
  Reply first = Get("/session.asp", {"-c", jar, "-b", jar});
  EXPECT_TRUE(Contains(first.body, "count=1;")) << first.body;
  EXPECT_TRUE(Contains(first.headers, "HttpOnly"));
  // The identifier is the last thing on the page, so everything after "id=" belongs to it.
  const std::string id = first.body.substr(first.body.find("id=") + 3);
  EXPECT_EQ(id.size(), 32u);
  Reply second = Get("/session.asp", {"-c", jar, "-b", jar});
  EXPECT_EQ(second.body, "count=2;id=" + id);
  // The session cookie is sent only when the session begins, not again with each answer.
  EXPECT_FALSE(Contains(second.headers, "Set-Cookie"));
  EXPECT_EQ(Get("/session.asp").body.substr(0, 8), "count=1;");  // no cookie, another session
  // A page that does not use Session starts none, so no cookie is set.
  EXPECT_FALSE(Contains(Get("/nosession.asp").headers, "Set-Cookie"));

  // A timeout of a fiftieth of a minute: idle for two seconds, the session is gone.
  EXPECT_TRUE(Contains(Get("/session.asp?timeout=0.02", {"-c", jar, "-b", jar}).body, "count=3;"));
  // 0.02 minutes are 1.2 seconds, so this pause overshoots the timeout by 0.8 seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  Reply expired = Get("/session.asp", {"-c", jar, "-b", jar});
  EXPECT_TRUE(Contains(expired.body, "count=1;")) << expired.body;
  // The jar still offers the old identifier. The server has to give the new session another one
  // instead of taking the old one up again.
  EXPECT_FALSE(Contains(expired.body, id));

  // Abandoning ends the session while its cookie is still in the jar, so the next count starts
  // from 1.
  Get("/abandon.asp", {"-c", jar, "-b", jar});
  EXPECT_TRUE(Contains(Get("/session.asp", {"-c", jar, "-b", jar}).body, "count=1;"));
}

TEST_P(Pages, ApplicationLockHoldsUnderFiftyConcurrentPages) {
  Start();
  // Each Child is a curl process that runs while the next is started, so the requests overlap. The
  // empty loop in counter.asp lies between reading and writing the counter, which makes a lost
  // update likely if the lock did not hold.
  std::vector<Child> clients;
  for (int i = 0; i < 50; ++i) {
    auto argv = CurlArgs({}, "/counter.asp", 1000 + i);
    clients.emplace_back(argv, Environment{}, m_dir.File("scratch/c" + std::to_string(i) + ".out"),
                         m_dir.File("scratch/c" + std::to_string(i) + ".err"));
  }
  // All bodies must be complete before they are read below.
  for (auto& c : clients) EXPECT_EQ(c.Wait(120), 0);
  // Indexed by the counter itself, from 1 to 50; entry 0 stays unused.
  std::vector<bool> seen(51, false);
  for (int i = 0; i < 50; ++i) {
    const int n = std::atoi(ReadFile(m_dir.File("scratch/r" + std::to_string(1000 + i) + ".body")).c_str());
    // Fatal, because n is used as an index next; an empty or failed answer reads as 0 and stops
    // here.
    ASSERT_TRUE(n >= 1 && n <= 50) << n;
    // A repeated number means that two pages read the counter before either wrote it back. Fifty
    // different numbers between 1 and 50 leave no gap either.
    EXPECT_FALSE(seen[static_cast<size_t>(n)]) << "two pages saw " << n;
    seen[static_cast<size_t>(n)] = true;
  }
  EXPECT_EQ(Get("/total.asp").body, "50");
}

TEST_P(Pages, RunawayPageEndsWhileOthersAreServed) {
  Start();
  // loop.asp sets a limit of 2 seconds and then swallows every error it meets, so catching errors
  // in the script must not save it: the time limit has to end it regardless.
  auto argv = CurlArgs({}, "/loop.asp", 900);
  Child runaway(argv, Environment{}, m_dir.File("scratch/loop.out"), m_dir.File("scratch/loop.err"));
  // Gives the runaway page time to start, well short of its 2 seconds, so that the five requests
  // below fall into its run.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Get("/index.asp").status, 200);
  // curl succeeds because the visitor gets a proper error page and not a dropped connection.
  EXPECT_EQ(runaway.Wait(60), 0);
  EXPECT_EQ(ReadFile(m_dir.File("scratch/r900.body")).find("Server error") != std::string::npos, true);
  EXPECT_TRUE(Contains(m_server->Log(), "/loop.asp: the page ran longer than its time limit of 2 s"));
  // The server goes on serving after it has ended a page by force.
  EXPECT_EQ(Get("/index.asp").status, 200);
}

TEST_P(Pages, ErrorsAreCaughtByScriptOrEndInAPlainErrorPage) {
  Start();
  // Both errors are caught in the page, which then ends normally. The item count at the end shows
  // that the component still answers after the failed call.
  EXPECT_EQ(Get("/hresult.asp").body, GetParam().caught);
  Reply r = Get("/throw.asp");
  EXPECT_EQ(r.status, 500);
  // The paragraph written before the error is discarded with the buffer, and the answer gives away
  // neither the error's text nor the source.
  EXPECT_FALSE(Contains(r.body, "partial"));
  EXPECT_FALSE(Contains(r.body, "page broke"));
  EXPECT_FALSE(Contains(r.body, "source text"));
  EXPECT_TRUE(Contains(m_server->Log(), GetParam().thrown)) << m_server->Log();
  // A line inside an include is named by the include's own file and line.
  EXPECT_EQ(Get("/deep.asp").status, 500);
  EXPECT_TRUE(Contains(m_server->Log(), GetParam().deep)) << m_server->Log();
}

TEST_P(Pages, DetailedErrorsShowTheMessageOnLoopback) {
  // The short limit serves the second half of the test, since spin.asp sets none of its own.
  Start({"--page-errors", "detailed", "--script-timeout", "1"});
  Reply r = Get("/throw.asp");
  EXPECT_EQ(r.status, 500);
  // The same text that otherwise goes to the log is now on the page; the source stays hidden even
  // so.
  EXPECT_TRUE(Contains(r.body, GetParam().thrown)) << r.body;
  EXPECT_FALSE(Contains(r.body, "source text"));
  // --script-timeout is every page's default time limit.
  r = Get("/spin.asp");
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(Contains(r.body, "/spin.asp: the page ran longer than its time limit of 1 s")) << r.body;
}

TEST_P(Pages, PathTricksAreRefusedAndSourceNeverSent) {
  Start();
  // Paths that climb, hide a separator or a null byte, or lead through a link to the outside get
  // 400. Hidden files and includes get 404, the same answer as a name that does not exist, so
  // their presence is not revealed. The last entry shows that plain.txt is served when asked for
  // directly.
  struct Case {
    const char* path;
    int status;
  } cases[] = {
      {"/sub/../plain.txt", 400}, {"/%2e%2e/outside/leak.txt", 400}, {"/sub%2fnested.asp", 400},
      {"/sub%5cnested.asp", 400}, {"/plain.txt%00.asp", 400},        {"/out/leak.txt", 400},
      {"/leak.txt", 400},         {"/.hidden.txt", 404},             {"/inc/lib.inc", 404},
      {"/nothing.asp", 404},      {"/plain.txt", 200},
  };
  for (const Case& c : cases) {
    Reply r = Get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    // Checks the body whatever the status: the first word is what leak.txt holds, the second is in
    // .hidden.txt, and the tag would show page source.
    EXPECT_FALSE(Contains(r.body, "outside") || Contains(r.body, "secret") || Contains(r.body, "<%")) << c.path;
  }
  // A folder asked for without its final slash is redirected, so that relative links on its pages
  // resolve inside it.
  Reply folder = Get("/sub");
  EXPECT_EQ(folder.status, 301);
  EXPECT_TRUE(Contains(folder.headers, "Location: /sub/"));
  EXPECT_TRUE(Contains(Get("/plain.txt").headers, "Content-Type: text/plain"));
  const std::string site = Site();
  // A relative name is mapped from the page's folder and one with a leading slash from the site's
  // root. Neither target has to exist; climbing above the site is refused.
  EXPECT_EQ(Get("/mappath.asp").body, site + "/x.txt|" + site + "/sub/y|refused");
}

TEST_P(Pages, PageExtensionIsReadWithoutRegardToCaseAndSiblingFoldersStayOutside) {
  // A folder beside the site whose name begins with the site's own.
  const std::string sibling = Site() + "-other";
  // The folder is called site-other, so a comparison that only asks whether a path begins with the
  // path of site would take it for a part of the site.
  ASSERT_EQ(mkdir(sibling.c_str(), 0700), 0);
  WriteFile(sibling + "/secret.txt", "sibling secret\n");
  // Two ways in by link, to the folder and to the file; a third, through MapPath, follows below.
  ASSERT_EQ(symlink(sibling.c_str(), (Site() + "/other").c_str()), 0);
  ASSERT_EQ(symlink((sibling + "/secret.txt").c_str(), (Site() + "/secret.txt").c_str()), 0);
  // The page names no language and so runs in the server's default, which the parameter sets.
  const bool jscript = GetParam().name == "JScript";
  WriteFile(Site() + "/sibling.asp",
            jscript ? "<% try { Response.Write(Server.MapPath('../site-other/x')); } catch (e) { Response.Write('refused'); } %>"
                    : "<% On Error Resume Next\nResponse.Write Server.MapPath(\"../site-other/x\")\n"
                      "If Err.Number <> 0 Then Response.Write \"refused\"\n%>");
  // This expression is valid in both languages. If the extension were compared with regard to
  // case, the file would not be run and 42 would not appear.
  for (const char* name : {"UPPER.ASP", "Mixed.Asp"}) WriteFile(Site() + "/" + name, "<%= 20 + 22 %>");
  Start();
  for (const char* path : {"/other/secret.txt", "/secret.txt"}) {
    Reply r = Get(path);
    EXPECT_EQ(r.status, 400) << path;
    EXPECT_FALSE(Contains(r.body, "sibling secret")) << path;
  }
  // The script itself prints this word, after the error that MapPath raised.
  EXPECT_EQ(Get("/sibling.asp").body, "refused");
  for (const char* path : {"/UPPER.ASP", "/Mixed.Asp"}) {
    Reply r = Get(path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.body, "42") << path;
  }
}

TEST_P(Pages, BodyLimitsHoldOnScriptPages) {
  // Both limits are set low enough to be passed with small requests.
  Start({"--max-fields", "5", "--max-part-header", "1024"});
  // A million empty parts, the boundary written with blanks around its "=": cut off at --max-parts.
  const std::string parts = m_dir.File("scratch/parts.bin");
  {
    // One part takes 9 bytes and the closing boundary 7, so the body comes to 9,000,007 bytes and
    // fits the reserved space without growing. The block frees it once it is on disk.
    std::string body;
    body.reserve(11000000);
    for (int i = 0; i < 1000000; ++i) body += "--X\r\n\r\n\r\n";
    body += "--X--\r\n";
    WriteFile(parts, body);
  }
  // In the second type a quoted note contains text that looks like a boundary. A search that
  // ignored quotes would take Q as the boundary, find no parts and miss the limit.
  for (const char* type : {"multipart/form-data; boundary = X", "multipart/form-data; note=\"; boundary=Q\"; boundary=X"}) {
    // The body is passed as a file because it is far too long for a command line.
    Reply r = Get("/hresult.asp", {"-H", std::string("Content-Type: ") + type, "--data-binary", "@" + parts});
    EXPECT_EQ(r.status, 413) << type;
    EXPECT_TRUE(Contains(r.body, "more parts than this server accepts")) << r.body;
  }
  // A part header block past --max-part-header.
  const std::string longHeader = "--X\r\nContent-Disposition: form-data; name=\"" + std::string(2000, 'n') +
                                 "\"\r\n\r\nv\r\n--X--\r\n";
  // The name alone has 2000 characters, nearly twice the allowed 1024.
  Reply r = Get("/hresult.asp", {"-H", "Content-Type: multipart/form-data; boundary=X", "--data-binary", longHeader});
  EXPECT_EQ(r.status, 413);
  EXPECT_TRUE(Contains(r.body, "longer header than this server accepts")) << r.body;
  for (const std::string& name : FolderEntries(m_dir.Path())) EXPECT_NE(name.rfind("upload", 0), 0u) << name;  // no spool file

  // Fields of a form and of a query string past --max-fields.
  r = Get("/lookup.asp", {"--data", "a=1&b=2&c=3&d=4&&e=5"});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(Contains(r.body, "f=1;")) << r.body;
  // One field more than allowed, refused with the status for a body that is too large.
  r = Get("/lookup.asp", {"--data", "a=1&b=2&c=3&d=4&e=5&f=6"});
  EXPECT_EQ(r.status, 413);
  EXPECT_TRUE(Contains(r.body, "more fields than this server accepts")) << r.body;
  // Names without a value count as fields, which makes this five and the next query six.
  EXPECT_EQ(Get("/lookup.asp?a=1&b&c&d&e").status, 200);
  r = Get("/lookup.asp?a=1&b&c&d&e&f");
  // The excess lies in the address and not in the body, hence 414 instead of 413.
  EXPECT_EQ(r.status, 414);
  EXPECT_TRUE(Contains(r.body, "query string has more fields")) << r.body;
}

// Runs every test for each entry of kLanguages and names it after the language, so a failure shows
// as JScript or VBScript instead of an index.
INSTANTIATE_TEST_SUITE_P(Languages, Pages, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return info.param.name; });

}  // namespace
