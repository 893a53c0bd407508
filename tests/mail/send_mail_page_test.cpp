// SendMail from a script page under `zemra serve`: the page's time-out ends the mail dialogue, so a
// server that answers slowly cannot hold a page (and its worker) beyond Server.ScriptTimeout.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/mail/scripted_server.h"
#include "tests/serve/serve_process.h"
#include "tests/support/process.h"

namespace {

using zemra::test::Environment;
using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

const std::vector<std::string> kAccepting = {"250 hello\r\n", "250 reset\r\n", "250 sender\r\n",
                                             "250 recipient\r\n", "354 go ahead\r\n", "250 queued\r\n"};

// The page lowers its own time-out after the host's default has started it, then sends.
const char kJScriptPage[] =
    "<%@ LANGUAGE=\"JScript\" %><% Server.ScriptTimeout = 2;"
    "var m = Server.CreateObject('ZEMRA.MailComponent');"
    "var s = m.SendMail('127.0.0.1', 'bob@example.org', '', 'ann@example.org', 'Ann', 'Slow', 'Hello', '', '', '');"
    "Response.Write('status ' + s); %>";
const char kVBScriptPage[] =
    "<% Server.ScriptTimeout = 2\nDim m : Set m = Server.CreateObject(\"ZEMRA.MailComponent\")\n"
    "Response.Write \"status \" & m.SendMail(\"127.0.0.1\", \"bob@example.org\", \"\", \"ann@example.org\", "
    "\"Ann\", \"Slow\", \"Hello\", \"\", \"\", \"\") %>";

// Every reply, the greeting too, comes 1.5 s after the command: each well within the time-out of
// a reply, the whole dialogue (about 9 s) far beyond the page's 2 s.
std::vector<ServerStep> SlowServer() {
  std::vector<ServerStep> slowed;
  for (const ServerStep& step : DialogueScript("220 ready\r\n", kAccepting)) {
    if (step.kind == ServerStep::kSend) slowed.push_back({ServerStep::kPause, "1500"});
    slowed.push_back(step);
  }
  return slowed;
}

TEST(SendMailPageTest, PageTimeOutEndsTheDialogue) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("site").c_str(), 0700), 0);
  WriteFile(dir.File("site/mail.asp"), kJScriptPage);
  WriteFile(dir.File("site/mail_vb.asp"), kVBScriptPage);
  Environment env = {{"ZEMRA_REGISTRY", dir.File("registry.reg")},
                     {"ZEMRA_SMTP_TIMEOUT", "10"},
                     {"ZEMRA_SMTP_DIALOGUE_TIMEOUT", "60"}};
  const ProcessResult registered = RunProcess({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_MAIL_LIB}, env);
  ASSERT_EQ(registered.status, 0) << registered.err;
  for (const char* page : {"/mail.asp", "/mail_vb.asp"}) {
    SCOPED_TRACE(page);
    ScriptedServer smtp(SlowServer());
    ASSERT_TRUE(smtp.Ok());
    env["ZEMRA_SMTP_PORT"] = std::to_string(smtp.Port());
    ServeProcess serve({"--pages", dir.File("site")}, env, dir.Path());
    ASSERT_GT(serve.Port(), 0) << serve.Log();
    // curl's own limit is only there so that a fault cannot hang the test.
    const ProcessResult reply = RunProcess(
        {ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", dir.File("body"), "-w", "%{http_code}", serve.Url(page)},
        {}, 90);
    // The page is answered (an error page, or what the script wrote after the call) and the mail
    // did not go: the dialogue ended with the page, long before the sender was named.
    EXPECT_EQ(reply.status, 0) << reply.err;
    EXPECT_EQ(ReadFile(dir.File("body")).find("status 1"), std::string::npos) << ReadFile(dir.File("body"));
    EXPECT_EQ(serve.Stop(SIGTERM), 0) << serve.Log();
    EXPECT_EQ(smtp.Received().find("MAIL FROM"), std::string::npos) << smtp.Received();
  }
}

}  // namespace
