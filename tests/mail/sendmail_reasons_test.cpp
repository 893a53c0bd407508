// `zemra sendmail` says why a mail did not go: the server's own reply or the connection's failure
// reaches standard error through the component's error information, with an exit status of its
// kind; an attachment that cannot be read is refused before any connection.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/mail/scripted_server.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/process.h"

namespace {

using zemra::test::LoopbackListener;
using zemra::test::ProcessResult;
using zemra::test::TempDir;
using zemra::test::WriteFile;
using zemra::test::ZemraHost;

class SendmailReasons : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, m_host.Register({ZEMRA_TEST_MAIL_LIB}).status); }
  // Sends a plain mail through 127.0.0.1 at port, with the extra arguments.
  ProcessResult Send(int port, std::vector<std::string> extra = {}) {
    m_host.Env()["ZEMRA_SMTP_PORT"] = std::to_string(port);
    m_host.Env()["ZEMRA_SMTP_TIMEOUT"] = "20";
    std::vector<std::string> args = {"sendmail", "--gateway", "127.0.0.1", "--to", "bob@example.org",
                                     "--from", "ann@example.org", "--subject", "Hi", "--text", "Hello"};
    args.insert(args.end(), extra.begin(), extra.end());
    return m_host.Run(args);
  }
  ZemraHost m_host{ZEMRA_TEST_HOST};
};

TEST_F(SendmailReasons, ARefusedRecipientShowsTheServersReplyAndExitsSix) {
  // The client resets the session before its sender.
  ScriptedServer server(DialogueScript("220 ready\r\n", {"250 hello\r\n", "250 reset\r\n", "250 sender ok\r\n",
                                                         "550 5.1.1 <bob@example.org>: Recipient address rejected\r\n"}));
  ASSERT_TRUE(server.Ok());
  ProcessResult r = Send(server.Port());
  EXPECT_EQ(6, r.status) << r.err;
  EXPECT_EQ(0u, r.err.rfind("zemra sendmail: mail not sent (MailStatus 0): ", 0)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("550 5.1.1 <bob@example.org>: Recipient address rejected")) << r.err;
  server.Received();
}

TEST_F(SendmailReasons, AClosedPortSaysSoAndExitsFour) {
  int port;
  {
    LoopbackListener held(AF_INET, false);
    ASSERT_TRUE(held.Ok());
    port = held.Port();
  }
  ProcessResult r = Send(port);
  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_EQ(0u, r.err.rfind("zemra sendmail: mail not sent (MailStatus 0): ", 0)) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("no reason given")) << r.err;
}

// Refused before connecting: the closed port would otherwise give status 4.
TEST_F(SendmailReasons, AnAttachmentThatCannotBeReadIsRefusedFirst) {
  int port;
  {
    LoopbackListener held(AF_INET, false);
    ASSERT_TRUE(held.Ok());
    port = held.Port();
  }
  TempDir dir;
  const struct {
    const char* name;
    std::string path;
    const char* reason;
  } cases[] = {
      {"missing file", dir.File("no-such-file.txt"), "No such file or directory"},
      {"a folder", dir.Path(), "not a regular file"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    ProcessResult r = Send(port, {"--attach", one.path});
    EXPECT_EQ(2, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("cannot attach " + one.path + ": " + one.reason)) << r.err;
  }
  // An empty file is a file: the mail is tried (and fails at the closed port).
  WriteFile(dir.File("empty.txt"), "");
  EXPECT_EQ(4, Send(port, {"--attach", dir.File("empty.txt")}).status);
}

}  // namespace
