// SendMail over TLS and with a login: aiosmtpd offering STARTTLS or TLS from the first byte with
// a certificate from the test's own throwaway CA, and peers that fail each new step on purpose.
// Every failure gives MailStatus 0 with nothing of the message sent, and the password shows in no
// output and in no logged command but AUTH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mail/message.h"
#include "mail/message_stamp.h"
#include "mail/mime_text.h"
#include "mail/send_mail.h"
#include "tests/mail/scripted_server.h"
#include "tests/mail/smtp_sink.h"
#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

using zemra::mail::Base64Text;
using zemra::mail::ComposeMessage;
using zemra::mail::FailureReason;
using zemra::mail::MailOutcome;
using zemra::mail::MailRequest;
using zemra::mail::MailStep;
using zemra::mail::MailStepName;
using zemra::mail::MessageStamp;
using zemra::mail::SendMail;

// The login that the tests hand to SendMail through the environment or a password file. The
// password holds a blank, so a reader or a command line that splits at blanks would cut it short.
const std::string kUser = "mailer";
const std::string kPassword = "s3cret pass";
// TearDown clears exactly these names. A test that sets a further ZEMRA_SMTP_ variable must add it
// here, or the value stays in the process and reaches the tests that run after it.
const char* const kSettings[] = {"ZEMRA_SMTP_PORT",     "ZEMRA_SMTP_TIMEOUT", "ZEMRA_SMTP_SECURITY",
                                 "ZEMRA_SMTP_USER",     "ZEMRA_SMTP_PASSWORD", "ZEMRA_SMTP_PASSWORD_FILE",
                                 "ZEMRA_SMTP_CA_FILE",  "ZEMRA_SMTP_GATEWAY"};

// Builds the mail that these tests send. The gateway is a parameter because both the certificate's
// name check and the choice to log in depend on how it is written. The text holds a line with a
// single dot, which would end the DATA phase of SMTP early if it were sent unescaped, so a
// byte-for-byte comparison of the stored mail shows that too.
MailRequest Request(const std::string& gateway) {
  MailRequest request;
  request.gateWay = gateway;
  request.recipientAddress = "bob@example.org";
  request.fromAddress = "ann@example.org";
  request.fromName = "Ann";
  request.subject = "Over TLS";
  request.mailText = "Body\r\n.\r\nend";
  request.signature = "-- Ann";
  request.copyWrite = "(c) Team";
  return request;
}

// Returns the value of a header line of a stored message.
std::string HeaderValue(const std::string& stored, const std::string& name) {
  // The added CR LF lets a header on the very first line match as well. It also shifts positions
  // by two, so the index of the CR LF in the longer string is the index of the name in stored. For
  // "Date: X\r\n" the match is at 0 and the value starts at 0 + 4 + 2 = 6, which is the X.
  const std::size_t at = ("\r\n" + stored).find("\r\n" + name + ": ");
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + name.size() + 2;
  // If no CR LF follows the value, find gives npos and substr cuts the huge count down to the rest
  // of the text.
  return stored.substr(start, stored.find("\r\n", start) - start);
}

// Every form in which the password could leak: as it is, and inside the base64 of both logins.
std::vector<std::string> PasswordForms() {
  // AUTH LOGIN sends the base64 of the password alone, AUTH PLAIN that of NUL, user, NUL,
  // password. Both forms are needed: in the PLAIN text the password starts at byte 8, which is no
  // multiple of 3, so its base64 does not contain the base64 of the password alone. The first NUL
  // is built with a count because a "\0" literal would be read as an empty string.
  return {kPassword, Base64Text(kPassword), Base64Text(std::string(1, '\0') + kUser + '\0' + kPassword)};
}

// SendMail takes its settings from the environment of this process, so the tests share them and
// each must leave them clean.
class SendMailTlsTest : public ::testing::Test {
 protected:
  // Runs also when an ASSERT has left the test body early, so a failed case cannot pass its login
  // or security mode on to the next test.
  void TearDown() override {
    for (const char* name : kSettings) unsetenv(name);
  }
  // Points the settings at server: its port, its CA, a short time-out.
  static void UseServer(const SmtpSink& server) {
    // Must be called again for each new sink, since port and CA path belong to that sink. Security
    // mode, login and gateway list are left as they are, and a test that wants another time-out or
    // no CA has to change them after this call.
    setenv("ZEMRA_SMTP_PORT", std::to_string(server.Port()).c_str(), 1);
    setenv("ZEMRA_SMTP_TIMEOUT", "10", 1);
    setenv("ZEMRA_SMTP_CA_FILE", (server.Folder() + "/ca.pem").c_str(), 1);
  }
  static std::string CommandLog(const SmtpSink& server) { return ReadFile(server.Folder() + "/commands.log"); }
  // Reports each form that is found and lets the test go on; where names the text that was
  // searched.
  static void ExpectNoPassword(const std::string& text, const std::string& where) {
    for (const std::string& form : PasswordForms()) EXPECT_EQ(text.find(form), std::string::npos) << where;
  }
};

TEST_F(SendMailTlsTest, EachModeAndLoginDeliversTheWholeMail) {
  // server is the mode given to the sink's script and security the client's setting, so the two
  // have to fit each other. gateway is both the host to connect to and the one host that may get
  // the login.
  const struct {
    const char* name;
    const char* server;
    const char* security;
    const char* gateway;
    const char* passwordFrom;  // "", "env" or "file": no login, or where the password comes from
  } cases[] = {
      {"STARTTLS, no login", "starttls", "starttls", "localhost", ""},
      {"STARTTLS, AUTH PLAIN, address as the name", "starttls", "starttls", "127.0.0.1", "env"},
      {"TLS, AUTH PLAIN, password file", "tls", "tls", "localhost", "file"},
      {"TLS, no login", "tls", "tls", "localhost", ""},
      {"TLS, AUTH LOGIN only", "tls-login-only", "tls", "localhost", "env"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // A new sink for each case keeps the counts simple: the mail of this case is message 1 of 1.
    SmtpSink server(ZEMRA_TLS_SINK_SCRIPT, {one.server});
    ASSERT_TRUE(server.Ok()) << server.StartLine();
    UseServer(server);
    setenv("ZEMRA_SMTP_SECURITY", one.security, 1);
    // Clears what the case before has set. Without this the password from the environment would
    // still be there in the password file case, and the no-login case after that would log in.
    unsetenv("ZEMRA_SMTP_USER");
    unsetenv("ZEMRA_SMTP_PASSWORD");
    unsetenv("ZEMRA_SMTP_PASSWORD_FILE");
    setenv("ZEMRA_SMTP_GATEWAY", one.gateway, 1);
    if (std::string(one.passwordFrom) == "env") {
      setenv("ZEMRA_SMTP_USER", kUser.c_str(), 1);
      setenv("ZEMRA_SMTP_PASSWORD", kPassword.c_str(), 1);
    } else if (std::string(one.passwordFrom) == "file") {
      // The line end after the password is deliberate: it covers a file whose last line is ended,
      // where the line end is not part of the password.
      WriteFile(server.Folder() + "/password", kPassword + "\n");
      setenv("ZEMRA_SMTP_USER", kUser.c_str(), 1);
      setenv("ZEMRA_SMTP_PASSWORD_FILE", (server.Folder() + "/password").c_str(), 1);
    }
    const MailRequest request = Request(one.gateway);
    const MailOutcome outcome = SendMail(request);
    ASSERT_EQ(outcome.mailStatus, 1) << MailStepName(outcome.failedStep) << ": " << outcome.lastReply;
    ASSERT_EQ(server.MessageCount(), 1);
    const std::string stored = server.Message(1);
    // Date and Message-ID are not known before the mail is sent, so they are read back from the
    // stored mail and put into the expected text. The comparison therefore covers everything but
    // these two values.
    const MessageStamp stamp{HeaderValue(stored, "Date"), HeaderValue(stored, "Message-ID")};
    EXPECT_EQ(stored, ComposeMessage(request.subject, request.fromName, request.fromAddress,
                                     request.recipientAddress, request.mailText, request.signature,
                                     request.copyWrite, request.attachment, stamp) +
                          "\r\n");
    const std::string log = CommandLog(server);
    EXPECT_NE(log.find("EHLO "), std::string::npos) << log;
    // "EHLO " does not contain "HELO ", so this search is not fooled by the line just found and
    // shows that the client did not fall back to the older greeting.
    EXPECT_EQ(log.find("HELO "), std::string::npos) << log;
    // Compares two truth values: AUTH has to be in the log exactly when the case has a login. The
    // search for the password below covers logs with an AUTH line too, so the sink must log that
    // command without its credentials.
    EXPECT_EQ(log.find("AUTH ") != std::string::npos, std::string(one.passwordFrom) != "") << log;
    ExpectNoPassword(log, "command log");
  }
}

// The login goes only to a gateway that ZEMRA_SMTP_GATEWAY names, compared as written: the same
// server reached through a name the setting does not list (its address, say) gets the mail
// without any AUTH, though its certificate is valid for that name too.
TEST_F(SendMailTlsTest, LoginGoesOnlyToTheGatewaysTheSettingsName) {
  const struct {
    const char* gateways;
    const char* gateway;
    bool login;
  } cases[] = {
      {"localhost", "127.0.0.1", false},
      {"127.0.0.1", "localhost", false},
      {"mail.example.org", "localhost", false},
      {"localhost2", "localhost", false},
      {"mail.example.org, LocalHost", "localhost", true},
      {"localhost.", "LOCALHOST", true},
      {"mail.example.org,127.0.0.1", "127.0.0.1", true},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(std::string(one.gateways) + " / " + one.gateway);
    SmtpSink server(ZEMRA_TLS_SINK_SCRIPT, {"tls"});
    ASSERT_TRUE(server.Ok()) << server.StartLine();
    UseServer(server);
    setenv("ZEMRA_SMTP_SECURITY", "tls", 1);
    setenv("ZEMRA_SMTP_USER", kUser.c_str(), 1);
    setenv("ZEMRA_SMTP_PASSWORD", kPassword.c_str(), 1);
    setenv("ZEMRA_SMTP_GATEWAY", one.gateways, 1);
    const MailOutcome outcome = SendMail(Request(one.gateway));
    // Delivery is expected in every case. A gateway that is not listed costs the login, not the
    // mail, and this sink takes mail without one.
    EXPECT_EQ(outcome.mailStatus, 1) << FailureReason(outcome);
    EXPECT_EQ(server.MessageCount(), 1);
    const std::string log = CommandLog(server);
    EXPECT_EQ(log.find("AUTH ") != std::string::npos, one.login) << log;
    ExpectNoPassword(log, "command log");
  }
}

// Each refusal of the secured dialogue: MailStatus 0 at the step that failed, and the server never
// sees MAIL FROM, so nothing of the message has gone.
TEST_F(SendMailTlsTest, RefusedTlsAndLoginSendNothingOfTheMessage) {
  // reason is compared as the start of the failure text, so whatever the server adds after "535 "
  // does not matter.
  const struct {
    const char* name;
    const char* server;
    bool trustTheCa;
    MailStep step;
    const char* reason;
  } cases[] = {
      {"certificate from an untrusted CA", "untrusted", true, MailStep::kTlsHandshake,
       "TLS handshake: certificate refused: unable to get local issuer certificate"},
      {"certificate for another name", "wrong-name", true, MailStep::kTlsHandshake,
       "TLS handshake: certificate refused: hostname mismatch"},
      {"the system's CAs do not know the test's CA", "tls", false, MailStep::kTlsHandshake,
       "TLS handshake: certificate refused: unable to get local issuer certificate"},
      {"login refused with 535", "refuse-auth", true, MailStep::kAuth, "AUTH: the server answered: 535 "},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    SmtpSink server(ZEMRA_TLS_SINK_SCRIPT, {one.server});
    ASSERT_TRUE(server.Ok()) << server.StartLine();
    UseServer(server);
    // Has to follow UseServer, which sets the variable. With it gone the system's own CAs decide,
    // and they do not know the throwaway CA.
    if (!one.trustTheCa) unsetenv("ZEMRA_SMTP_CA_FILE");
    setenv("ZEMRA_SMTP_SECURITY", "tls", 1);
    // The login is set for the certificate cases as well, so the checks below also show that a
    // failed handshake does not put the password into a message.
    setenv("ZEMRA_SMTP_USER", kUser.c_str(), 1);
    setenv("ZEMRA_SMTP_PASSWORD", kPassword.c_str(), 1);
    setenv("ZEMRA_SMTP_GATEWAY", "localhost", 1);
    const MailOutcome outcome = SendMail(Request("localhost"));
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_EQ(outcome.failedStep, one.step) << MailStepName(outcome.failedStep) << ": " << outcome.lastReply;
    // The handshake cases have no reply code of the server to compare; a refused login does.
    if (one.step == MailStep::kAuth) {
      EXPECT_EQ(outcome.lastReply.substr(0, 3), "535");
    }
    EXPECT_EQ(FailureReason(outcome).find(one.reason), 0u) << FailureReason(outcome);
    ExpectNoPassword(FailureReason(outcome), "failure reason");
    ExpectNoPassword(outcome.lastReply, "outcome");
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_EQ(CommandLog(server).find("MAIL "), std::string::npos);
  }
}

// Peers that break the secured dialogue where no real server would: STARTTLS not offered, bytes
// in the clear after the 220 to STARTTLS, a connection dropped in the handshake.
TEST_F(SendMailTlsTest, ScriptedPeersBreakingTheHandshake) {
  setenv("ZEMRA_SMTP_TIMEOUT", "5", 1);
  // The path does not exist, yet the cases expect a failure at STARTTLS or in the handshake and
  // not at kSettings: a missing CA file does not stop the mail before it connects.
  setenv("ZEMRA_SMTP_CA_FILE", "/nonexistent/ca.pem", 1);
  // The opening shared by the STARTTLS cases: greeting, the client's EHLO, an offer of STARTTLS,
  // the client's STARTTLS. What a case adds is the peer's answer to that last command.
  const std::vector<ServerStep> greetAndOffer = {{ServerStep::kSend, "220 ready\r\n"},
                                                 {ServerStep::kReadLine, ""},
                                                 {ServerStep::kSend, "250-peer\r\n250 STARTTLS\r\n"},
                                                 {ServerStep::kReadLine, ""}};
  // Works on a copy, so greetAndOffer stays the same for each case that extends it.
  const auto then = [&](std::vector<ServerStep> rest) {
    std::vector<ServerStep> script = greetAndOffer;
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
  };
  // In the clear text case the extra 250 lines arrive together with the 220, before any
  // encryption. A client that kept them in its buffer would later take them for the reply to its
  // encrypted EHLO, so the handshake step has to fail instead. Pauses are in milliseconds.
  const struct {
    const char* name;
    const char* security;
    std::vector<ServerStep> script;
    MailStep step;
  } cases[] = {
      {"STARTTLS not offered", "starttls",
       {{ServerStep::kSend, "220 ready\r\n"}, {ServerStep::kReadLine, ""},
        {ServerStep::kSend, "250-peer\r\n250 AUTH PLAIN\r\n"}, {ServerStep::kReadLine, ""},
        {ServerStep::kSend, "221 bye\r\n"}},
       MailStep::kStartTls},
      {"STARTTLS refused", "starttls", then({{ServerStep::kSend, "454 not now\r\n"}}), MailStep::kStartTls},
      {"clear text after 220", "starttls", then({{ServerStep::kSend, "220 go\r\n250-AUTH PLAIN\r\n250 x\r\n"}}),
       MailStep::kTlsHandshake},
      {"dropped in the STARTTLS handshake", "starttls",
       then({{ServerStep::kSend, "220 go\r\n"}, {ServerStep::kPause, "200"}, {ServerStep::kClose, ""}}),
       MailStep::kTlsHandshake},
      {"dropped in the TLS handshake", "tls", {{ServerStep::kPause, "200"}, {ServerStep::kClose, ""}},
       MailStep::kTlsHandshake},
      {"no TLS spoken at all", "tls", {{ServerStep::kSend, "220 plain text here\r\n"}}, MailStep::kTlsHandshake},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    ScriptedServer server(one.script);
    ASSERT_TRUE(server.Ok());
    setenv("ZEMRA_SMTP_PORT", std::to_string(server.Port()).c_str(), 1);
    setenv("ZEMRA_SMTP_SECURITY", one.security, 1);
    // A complete login for a listed gateway is in place, so a missing AUTH in the received bytes
    // comes from the broken handshake and not from a lack of settings.
    setenv("ZEMRA_SMTP_USER", kUser.c_str(), 1);
    setenv("ZEMRA_SMTP_PASSWORD", kPassword.c_str(), 1);
    setenv("ZEMRA_SMTP_GATEWAY", "localhost", 1);
    const MailOutcome outcome = SendMail(Request("localhost"));
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_EQ(outcome.failedStep, one.step) << MailStepName(outcome.failedStep) << ": " << outcome.lastReply;
    const std::string& received = server.Received();
    EXPECT_EQ(received.find("MAIL FROM"), std::string::npos) << received;
    EXPECT_EQ(received.find("AUTH"), std::string::npos) << received;
    ExpectNoPassword(received, "bytes sent");
  }
}

// The time-out and the reply limits hold on the encrypted connection too.
TEST_F(SendMailTlsTest, TimeOutAndReplyLimitsHoldUnderTls) {
  // The two peers are told apart by the number that leads lastReply, so a flood reported as a
  // time-out, or the reverse, fails the test.
  const struct {
    const char* server;
    const char* lastReply;
  } cases[] = {{"tls-flood", "90 Network error occured"}, {"tls-trickle", "110 Network error occured"}};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.server);
    SmtpSink server(ZEMRA_TLS_SINK_SCRIPT, {one.server});
    ASSERT_TRUE(server.Ok()) << server.StartLine();
    UseServer(server);
    // Replaces the 10 seconds that UseServer has just set, so it must come after that call; it
    // keeps the wait for the trickling peer short.
    setenv("ZEMRA_SMTP_TIMEOUT", "1", 1);
    setenv("ZEMRA_SMTP_SECURITY", "tls", 1);
    const MailOutcome outcome = SendMail(Request("localhost"));
    EXPECT_EQ(outcome.mailStatus, 0);
    // The greeting fails and the dialogue goes on, as it always has; the EHLO reply fails alike.
    EXPECT_EQ(outcome.failedStep, MailStep::kEhlo) << MailStepName(outcome.failedStep);
    EXPECT_EQ(outcome.lastReply, one.lastReply);
  }
}

// Settings that forbid the mail refuse it before any connection is made.
TEST_F(SendMailTlsTest, UnsafeOrBrokenSettingsRefuseBeforeConnecting) {
  // The script has a greeting and a single reply, enough for one command. A refused case that
  // connected after all would use it up, and the plain call at the end would then fail in another
  // way than expected.
  ScriptedServer server(DialogueScript("220 ready\r\n", {"250 a\r\n"}));
  ASSERT_TRUE(server.Ok());
  setenv("ZEMRA_SMTP_PORT", std::to_string(server.Port()).c_str(), 1);
  // nullptr leaves the variable unset, which is not the same as setting it to an empty text.
  // reason is the name of the setting that the failure text must mention.
  const struct {
    const char* name;
    const char* security;
    const char* user;
    const char* passwordFile;
    const char* gateways;
    const char* reason;
  } cases[] = {
      {"a login over a connection in the clear", "none", "mailer", nullptr, "127.0.0.1", "ZEMRA_SMTP_SECURITY"},
      {"a login with security unset", nullptr, "mailer", nullptr, "127.0.0.1", "ZEMRA_SMTP_SECURITY"},
      {"an unknown security mode", "TLS1.3", nullptr, nullptr, nullptr, "ZEMRA_SMTP_SECURITY"},
      {"a password file that cannot be read", "tls", "mailer", "/nonexistent/password", "127.0.0.1",
       "ZEMRA_SMTP_PASSWORD_FILE"},
      {"a login for no gateway in particular", "tls", "mailer", nullptr, nullptr, "ZEMRA_SMTP_GATEWAY"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // Each case starts without the settings of the one before. ZEMRA_SMTP_PASSWORD is not set in
    // this test, so the last case also shows that the missing gateway list is what gets reported.
    for (const char* name : {"ZEMRA_SMTP_SECURITY", "ZEMRA_SMTP_USER", "ZEMRA_SMTP_PASSWORD_FILE", "ZEMRA_SMTP_GATEWAY"})
      unsetenv(name);
    if (one.security != nullptr) setenv("ZEMRA_SMTP_SECURITY", one.security, 1);
    if (one.user != nullptr) setenv("ZEMRA_SMTP_USER", one.user, 1);
    if (one.passwordFile != nullptr) setenv("ZEMRA_SMTP_PASSWORD_FILE", one.passwordFile, 1);
    if (one.gateways != nullptr) setenv("ZEMRA_SMTP_GATEWAY", one.gateways, 1);
    const MailOutcome outcome = SendMail(Request("127.0.0.1"));
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_EQ(outcome.failedStep, MailStep::kSettings);
    const std::string reason = FailureReason(outcome);
    EXPECT_EQ(reason.find("check of the mail settings: "), 0u) << reason;
    // The name may stand anywhere after the fixed opening, so the rest of the wording is free to
    // change.
    EXPECT_NE(reason.find(one.reason), std::string::npos) << reason;
  }
  // The server's one connection is the plain call that follows, which HELO still opens.
  for (const char* name : kSettings) {
    // The port stays because the same server is still waiting. Without a security mode the
    // dialogue is the plain one.
    if (std::string(name) != "ZEMRA_SMTP_PORT") unsetenv(name);
  }
  // HELO gets "250 a", the script's last reply, so the RSET after it gets none and is the step
  // that fails.
  EXPECT_EQ(SendMail(Request("127.0.0.1")).failedStep, MailStep::kRset);
  EXPECT_EQ(server.Received().substr(0, 5), "HELO ");
}

// The sendmail command's options reach the component; the password, given only through the
// environment, shows in nothing the command prints, sent or refused.
TEST_F(SendMailTlsTest, SendmailCommandWithTlsAndLogin) {
  TempDir registry;
  // Goes to the child processes and is not set in this one. It names no ZEMRA_SMTP_GATEWAY,
  // although SendMail refuses a login without it, so the command has to supply the gateway from
  // its own options for the login to take place.
  std::map<std::string, std::string> env = {{"ZEMRA_REGISTRY", registry.File("registry.reg")},
                                            {"ZEMRA_REGLOG", registry.File("reg.txt")},
                                            {"ZEMRA_SMTP_TIMEOUT", "10"},
                                            {"ZEMRA_SMTP_PASSWORD", kPassword}};
  // Captures env by reference, so the port written in the loop below reaches the next run. args is
  // a copy because the program's path is put in front of it.
  auto zemra = [&](std::vector<std::string> args) {
    args.insert(args.begin(), ZEMRA_TEST_HOST);
    return RunProcess(args, env);
  };
  // Has to come first: the command reaches the mail component through this registry and fails
  // while it is not registered.
  ASSERT_EQ(zemra({"register", ZEMRA_TEST_MAIL_LIB}).status, 0);
  for (const char* mode : {"starttls", "refuse-auth"}) {
    SCOPED_TRACE(mode);
    SmtpSink server(ZEMRA_TLS_SINK_SCRIPT, {mode});
    ASSERT_TRUE(server.Ok()) << server.StartLine();
    env["ZEMRA_SMTP_PORT"] = std::to_string(server.Port());
    // The refuse-auth sink speaks TLS from the first byte, so that run needs the tls mode; the
    // other one upgrades with STARTTLS.
    const bool accepting = std::string(mode) == "starttls";
    const ProcessResult run =
        zemra({"sendmail", "--gateway", "localhost", "--to", "bob@example.org", "--from", "ann@example.org",
               "--subject", "Cli", "--text", "Hello", "--security", accepting ? "starttls" : "tls", "--user",
               kUser, "--ca-file", server.Folder() + "/ca.pem"});
    EXPECT_EQ(run.status, accepting ? 0 : 4) << run.err;  // a refused login is status 4
    EXPECT_EQ(server.MessageCount(), accepting ? 1 : 0);
    ExpectNoPassword(run.out + run.err, "command output");
    ExpectNoPassword(CommandLog(server), "command log");
  }
  // An unknown mode is refused as a wrong command line, with status 2, which keeps it apart from
  // the 4 of a mail that failed on its way. The last sink is gone by now, and none is needed.
  EXPECT_EQ(zemra({"sendmail", "--gateway", "localhost", "--to", "b@x", "--from", "a@x", "--security", "ssl"}).status,
            2);
}

}  // namespace
