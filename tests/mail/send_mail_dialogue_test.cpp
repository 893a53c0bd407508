// SendMail against scripted peers: replies a real server will not give, and the bytes the
// client puts on the wire for each of them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "mail/data_text.h"
#include "mail/message.h"
#include "mail/message_stamp.h"
#include "mail/send_mail.h"
#include "tests/mail/scripted_server.h"
#include "tests/support/loopback_listener.h"

namespace {

using zemra::mail::ComposeMessage;
using zemra::mail::FailureReason;
using zemra::mail::MailOutcome;
using zemra::mail::MailQualifiedHostName;
using zemra::mail::MailRequest;
using zemra::mail::MailStep;
using zemra::mail::MessageStamp;
using zemra::mail::SendMail;
using zemra::mail::ToDataText;

const std::vector<std::string> kAccepting = {"250 hello\r\n", "250 reset\r\n", "250 sender\r\n",
                                             "250 recipient\r\n", "354 go ahead\r\n", "250 queued\r\n"};

MailRequest SampleRequest(const std::string& gateway = "127.0.0.1") {
  MailRequest request;
  request.gateWay = gateway;
  request.recipientAddress = "bob@example.org";
  request.recipientName = "Bob";
  request.fromAddress = "ann@example.org";
  request.fromName = "Ann";
  request.subject = "Plan";
  request.mailText = "Hello";
  request.signature = "Ann";
  request.copyWrite = "(c)";
  return request;
}

// Returns the name the client gives itself on this host: its qualified name, else the address
// literal of its end of a loopback connection.
std::string HeloName(const std::string& gateway) {
  if (!MailQualifiedHostName().empty()) return MailQualifiedHostName();
  return gateway == "::1" ? "[IPv6:::1]" : "[127.0.0.1]";
}

// Returns the first count command lines of the dialogue (all five by default).
std::string Commands(const std::string& gateway = "127.0.0.1", std::size_t count = 5) {
  const std::string lines[] = {"HELO " + HeloName(gateway) + "\r\n", "RSET\r\n",
                               "MAIL FROM:<ann@example.org>\r\n", "RCPT TO:<bob@example.org>\r\n", "DATA\r\n"};
  std::string text;
  for (std::size_t i = 0; i < count && i < 5; ++i) text += lines[i];
  return text;
}

const std::string kQuit = "QUIT\r\n";

// Returns the value of the first header line named name in the data (empty when none).
std::string HeaderValue(const std::string& data, const std::string& name) {
  const std::size_t at = data.find("\r\n" + name + ": ");
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + name.size() + 4;
  return data.substr(start, data.find("\r\n", start) - start);
}

// What an accepted message puts on the wire after DATA, with the Date and Message-ID that the
// client chose as they appear in received.
std::string DataOf(const MailRequest& r, const std::string& received) {
  const std::string data = "\r\n" + received;
  const MessageStamp stamp{HeaderValue(data, "Date"), HeaderValue(data, "Message-ID")};
  return ToDataText(ComposeMessage(r.subject, r.fromName, r.fromAddress, r.recipientAddress, r.mailText,
                                   r.signature, r.copyWrite, r.attachment, stamp)) +
         "\r\n.\r\n";
}

class SendMailDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZEMRA_SMTP_TIMEOUT", "10", 1); }
  void TearDown() override {
    unsetenv("ZEMRA_SMTP_PORT");
    unsetenv("ZEMRA_SMTP_TIMEOUT");
    unsetenv("ZEMRA_SMTP_DIALOGUE_TIMEOUT");
  }
  // Returns the outcome of one SendMail call to server.
  MailOutcome SendTo(ScriptedServer& server, const MailRequest& request) {
    EXPECT_TRUE(server.Ok());
    setenv("ZEMRA_SMTP_PORT", std::to_string(server.Port()).c_str(), 1);
    return SendMail(request);
  }
};

TEST_F(SendMailDialogueTest, AcceptedMessageBytesOnTheWireThenQuit) {
  ScriptedServer server(DialogueScript("220 ready\r\n", kAccepting));
  MailRequest request = SampleRequest();
  request.mailText = "first\r\n.\r\n.hidden\r\nlast";
  const MailOutcome outcome = SendTo(server, request);
  EXPECT_EQ(outcome.mailStatus, 1);
  EXPECT_EQ(outcome.failedStep, MailStep::kNone);
  EXPECT_EQ(outcome.lastReply, "250 queued\r\n");
  // Everything the client sent, up to its close: the lone "." and ".hidden" lines are doubled.
  const std::string& received = server.Received();
  EXPECT_EQ(received, Commands() + DataOf(request, received) + kQuit);
  EXPECT_NE(received.find("\r\nfirst\r\n..\r\n..hidden\r\nlast\r\n"), std::string::npos);
}

TEST_F(SendMailDialogueTest, IPv6Gateway) {
  ScriptedServer server(DialogueScript("220 ready\r\n", kAccepting), true);
  ASSERT_TRUE(server.Ok());
  const MailRequest request = SampleRequest("::1");
  EXPECT_EQ(SendTo(server, request).mailStatus, 1);
  EXPECT_EQ(server.Received(), Commands("::1") + DataOf(request, server.Received()) + kQuit);
}

// Scripts whose replies end the dialogue at one step: status 0, that step reported, and the
// client sends nothing after the refused command but QUIT.
TEST_F(SendMailDialogueTest, RefusedReplyEndsTheDialogue) {
  const MailRequest request = SampleRequest();
  const auto upTo = [](std::size_t count) { return Commands("127.0.0.1", count); };
  const struct {
    const char* name;
    std::vector<std::string> replies;
    MailStep step;
    std::string sent;
    std::string reason;
  } cases[] = {
      {"HELO 501", {"501 no\r\n"}, MailStep::kHelo, upTo(1), "HELO: the server answered: 501 no"},
      {"RSET 500", {"250 a\r\n", "500 no\r\n"}, MailStep::kRset, upTo(2), "RSET: the server answered: 500 no"},
      {"MAIL 550", {"250 a\r\n", "250 b\r\n", "550 no\r\n"}, MailStep::kMailFrom, upTo(3),
       "MAIL FROM: the server answered: 550 no"},
      {"RCPT 550", {"250 a\r\n", "250 b\r\n", "250 c\r\n", "550 5.1.1 <bob@example.org>: unknown user\r\n"},
       MailStep::kRcptTo, upTo(4), "RCPT TO: the server answered: 550 5.1.1 <bob@example.org>: unknown user"},
      {"DATA 250", {"250 a\r\n", "250 b\r\n", "250 c\r\n", "250 d\r\n", "250 e\r\n"}, MailStep::kData, upTo(5),
       "DATA: the server answered: 250 e"},
      {"two digits", {"25\r\n"}, MailStep::kHelo, upTo(1), "HELO: the server answered: 25"},
      {"last line of multi-line refuses", {"250-fine\r\n550 but no\r\n"}, MailStep::kHelo, upTo(1),
       "HELO: the server answered: 550 but no"},
      // What a server says is shown, never obeyed: no control character of it reaches the reason.
      {"control characters in the reply", {"550 a\tb\x1b[2Jc\r\n"}, MailStep::kHelo, upTo(1),
       "HELO: the server answered: 550 a?b?[2Jc"},
      {"a reply too long to quote whole", {"550 " + std::string(600, 'x') + "\r\n"}, MailStep::kHelo, upTo(1),
       "HELO: the server answered: 550 " + std::string(508, 'x') + "..."},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    ScriptedServer server(DialogueScript("220 ready\r\n", one.replies));
    const MailOutcome outcome = SendTo(server, request);
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_EQ(outcome.failedStep, one.step);
    EXPECT_EQ(FailureReason(outcome), one.reason);
    EXPECT_EQ(server.Received(), one.sent + kQuit);
  }
}

// A refusal of the message itself, for now (4xx) or for good (5xx), leaves the mail unsent.
TEST_F(SendMailDialogueTest, FinalReplyDecidesTheStatus) {
  const MailRequest request = SampleRequest();
  for (const std::string reply : {"451 local error, try later\r\n", "452 no room, try later\r\n",
                                  "554 rejected\r\n"}) {
    SCOPED_TRACE(reply);
    std::vector<std::string> replies = kAccepting;
    replies.back() = reply;
    ScriptedServer server(DialogueScript("220 ready\r\n", replies));
    const MailOutcome outcome = SendTo(server, request);
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_EQ(outcome.failedStep, MailStep::kFinalReply);
    EXPECT_EQ(outcome.lastReply, reply);
    EXPECT_EQ(FailureReason(outcome), "reply to the message: the server answered: " + reply.substr(0, reply.size() - 2));
    EXPECT_EQ(server.Received(), Commands() + DataOf(request, server.Received()) + kQuit);
  }
}

// Replies that differ from the plain ones and still let the mail go.
TEST_F(SendMailDialogueTest, OddButAcceptableRepliesLetTheMailGo) {
  const auto withReply = [](std::size_t index, const std::string& reply) {
    std::vector<std::string> replies = kAccepting;
    replies[index] = reply;
    return replies;
  };
  const std::string longGreeting = "220 " + std::string(400, 'g') + "\r\n";
  const struct {
    const char* name;
    std::vector<ServerStep> script;
  } cases[] = {
      {"greeting 554", DialogueScript("554 not you\r\n", kAccepting)},
      {"RCPT 251", DialogueScript("220 ready\r\n", withReply(3, "251 will forward\r\n"))},
      {"greeting over 300 bytes", DialogueScript(longGreeting, kAccepting)},
      {"multi-line greeting", DialogueScript("220-first\r\n220-second\r\n220 third\r\n", kAccepting)},
      {"multi-line HELO reply", DialogueScript("220 ready\r\n", withReply(0, "250-host\r\n250-SIZE 1\r\n250 HELP\r\n"))},
      {"multi-line final reply", DialogueScript("220 ready\r\n", withReply(5, "250-one\r\n250 two\r\n"))},
  };
  const MailRequest request = SampleRequest();
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    ScriptedServer server(one.script);
    const MailOutcome outcome = SendTo(server, request);
    EXPECT_EQ(outcome.mailStatus, 1);
    EXPECT_EQ(FailureReason(outcome), "");
    EXPECT_EQ(server.Received(), Commands() + DataOf(request, server.Received()) + kQuit);
  }
}

TEST_F(SendMailDialogueTest, GreetingInTwoSendsIsReadWhole) {
  std::vector<ServerStep> script = {{ServerStep::kSend, "220-first part\r\n"},
                                    {ServerStep::kPause, "200"},
                                    {ServerStep::kSend, "220 second part\r\n"}};
  const std::vector<ServerStep> rest = DialogueScript("", kAccepting);
  script.insert(script.end(), rest.begin() + 1, rest.end());
  ScriptedServer server(script);
  const MailRequest request = SampleRequest();
  EXPECT_EQ(SendTo(server, request).mailStatus, 1);
  EXPECT_EQ(server.Received(), Commands() + DataOf(request, server.Received()) + kQuit);
}

TEST_F(SendMailDialogueTest, ClosedConnectionInsteadOfAReply) {
  std::vector<ServerStep> script = DialogueScript("220 ready\r\n", {"250 a\r\n", "250 b\r\n"});
  script.resize(script.size() - 2);  // no QUIT step
  script.push_back({ServerStep::kReadLine, ""});  // MAIL FROM, then the server hangs up
  script.push_back({ServerStep::kClose, ""});
  ScriptedServer server(script);
  const MailOutcome outcome = SendTo(server, SampleRequest());
  EXPECT_EQ(outcome.mailStatus, 0);
  EXPECT_EQ(outcome.failedStep, MailStep::kMailFrom);
  EXPECT_EQ(outcome.lastReply, "0 Network error occured");
  EXPECT_EQ(FailureReason(outcome), "MAIL FROM: the server closed the connection");
}

TEST_F(SendMailDialogueTest, SilentServerIsEndedByTheTimeOut) {
  setenv("ZEMRA_SMTP_TIMEOUT", "1", 1);
  ScriptedServer server({});  // accepts, never answers, reads until the client closes
  const MailOutcome outcome = SendTo(server, SampleRequest());
  EXPECT_EQ(outcome.mailStatus, 0);
  // The missing greeting does not stop the dialogue; the missing HELO reply does.
  EXPECT_EQ(outcome.failedStep, MailStep::kHelo);
  EXPECT_EQ(outcome.lastReply, "110 Network error occured");
  EXPECT_EQ(FailureReason(outcome), "HELO: no reply within 1 s (ZEMRA_SMTP_TIMEOUT)");
  EXPECT_EQ(server.Received(), Commands("127.0.0.1", 1));
}

// Returns script with a pause of milliseconds before each of its sends: a server that answers
// every command, the greeting too, after the same delay.
std::vector<ServerStep> Slowed(const std::vector<ServerStep>& script, int milliseconds) {
  std::vector<ServerStep> slowed;
  for (const ServerStep& step : script) {
    if (step.kind == ServerStep::kSend) slowed.push_back({ServerStep::kPause, std::to_string(milliseconds)});
    slowed.push_back(step);
  }
  return slowed;
}

// Every reply comes well within the time-out of a reply, but together they pass the limit of the
// whole dialogue, the setting's or the caller's deadline, whichever comes first: the dialogue ends
// there as a time-out, and nothing of the message goes.
TEST_F(SendMailDialogueTest, WholeDialogueEndsByItsLimit) {
  using std::chrono::steady_clock;
  setenv("ZEMRA_SMTP_TIMEOUT", "3", 1);
  const struct {
    const char* name;
    const char* dialogueSeconds;
    int callerSeconds;  // 0: no deadline given by the caller
    const char* reason;
  } cases[] = {
      {"the setting's limit", "2", 0, "the dialogue's time limit of 2 s ran out"},
      {"the caller's deadline", "0", 2, "the caller's time limit (the page's script time-out) ran out"},
      {"the caller's deadline before the setting's", "30", 2, "the caller's time limit"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    setenv("ZEMRA_SMTP_DIALOGUE_TIMEOUT", one.dialogueSeconds, 1);
    // Replies at 0.8, 1.6 and 2.4 s: the third (to RSET) comes after the limit.
    ScriptedServer server(Slowed(DialogueScript("220 ready\r\n", kAccepting), 800));
    MailRequest request = SampleRequest();
    const auto start = steady_clock::now();
    if (one.callerSeconds > 0) request.deadline = start + std::chrono::seconds(one.callerSeconds);
    const MailOutcome outcome = SendTo(server, request);
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_NE(outcome.failedStep, MailStep::kNone);
    EXPECT_EQ(outcome.lastReply, "110 Network error occured");
    EXPECT_NE(FailureReason(outcome).find(one.reason), std::string::npos) << FailureReason(outcome);
    // A bound that only a dialogue left running for all its replies would pass.
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(12));
    EXPECT_EQ(server.Received().find("MAIL FROM"), std::string::npos) << server.Received();
  }
}

// Hostile replies: a trickle that never completes a reply, continuation lines without end, a
// line without end. Each fails the step as a network error instead of holding or growing the
// call; nothing more is sent after the failed reply.
TEST_F(SendMailDialogueTest, HostileRepliesFailAsNetworkErrors) {
  setenv("ZEMRA_SMTP_TIMEOUT", "1", 1);
  const struct {
    const char* name;
    ServerStep helloReply;
    const char* lastReply;
    const char* reason;
  } cases[] = {
      // Each byte comes well within the time-out; the whole reply never does.
      {"byte by byte", {ServerStep::kTrickle, "250-" + std::string(40, 'x') + "\r\n250 done\r\n"},
       "110 Network error occured", "HELO: no reply within 1 s"},
      {"endless short continuation lines", {ServerStep::kFlood, "250-x\r\n"}, "90 Network error occured",
       "HELO: the reply passed 64 KiB or 1000 lines"},
      {"endless long continuation lines", {ServerStep::kFlood, "250-" + std::string(500, 'y') + "\r\n"},
       "90 Network error occured", "HELO: the reply passed 64 KiB or 1000 lines"},
      {"endless line", {ServerStep::kFlood, std::string(4096, 'z')}, "90 Network error occured",
       "HELO: the reply passed 64 KiB or 1000 lines"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    ScriptedServer server({{ServerStep::kSend, "220 ready\r\n"}, {ServerStep::kReadLine, ""}, one.helloReply});
    const MailOutcome outcome = SendTo(server, SampleRequest());
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_EQ(outcome.failedStep, MailStep::kHelo);
    EXPECT_EQ(outcome.lastReply, one.lastReply);
    EXPECT_EQ(FailureReason(outcome).find(one.reason), 0u) << FailureReason(outcome);
    EXPECT_EQ(server.Received(), Commands("127.0.0.1", 1));
  }
}

// A reply just inside both limits is still read whole and accepted.
TEST_F(SendMailDialogueTest, LongRepliesWithinTheLimitsAreAccepted) {
  std::string manyLines;
  for (int i = 0; i < 999; ++i) manyLines += "250-line\r\n";
  manyLines += "250 last\r\n";
  std::string bigLines;
  while (bigLines.size() < 60 * 1024) bigLines += "250-" + std::string(1000, 'b') + "\r\n";
  bigLines += "250 last\r\n";
  for (const std::string& reply : {manyLines, bigLines}) {
    std::vector<std::string> replies = kAccepting;
    replies[0] = reply;
    ScriptedServer server(DialogueScript("220 ready\r\n", replies));
    EXPECT_EQ(SendTo(server, SampleRequest()).mailStatus, 1);
  }
}

// ZEMRA_SMTP_HELO names the client; a value that would not make one word is ignored.
TEST_F(SendMailDialogueTest, HeloNameFromTheSetting) {
  const struct {
    const char* value;
    std::string helo;
  } cases[] = {{"mail.example.org", "mail.example.org"}, {"[192.0.2.7]", "[192.0.2.7]"},
               {"two words", HeloName("127.0.0.1")}, {"", HeloName("127.0.0.1")}};
  for (const auto& one : cases) {
    setenv("ZEMRA_SMTP_HELO", one.value, 1);
    ScriptedServer server(DialogueScript("220 ready\r\n", {"501 no\r\n"}));
    EXPECT_EQ(SendTo(server, SampleRequest()).failedStep, MailStep::kHelo);
    EXPECT_EQ(server.Received(), "HELO " + one.helo + "\r\n" + kQuit) << one.value;
  }
  unsetenv("ZEMRA_SMTP_HELO");
}

// A server that never answers QUIT changes nothing: the mail was accepted before.
TEST_F(SendMailDialogueTest, UnansweredQuitKeepsTheOutcome) {
  std::vector<ServerStep> script = DialogueScript("220 ready\r\n", kAccepting);
  script.resize(script.size() - 1);  // QUIT is read, never answered
  ScriptedServer server(script);
  const MailOutcome outcome = SendTo(server, SampleRequest());
  EXPECT_EQ(outcome.mailStatus, 1);
  EXPECT_EQ(outcome.lastReply, "250 queued\r\n");
}

// A name that does not resolve and a port where nobody listens: each fails at the connect, and
// the reason names the gateway, the port and what went wrong.
TEST_F(SendMailDialogueTest, ConnectFailuresSayWhy) {
  zemra::test::LoopbackListener closed(AF_INET, false);
  ASSERT_TRUE(closed.Ok());
  const std::string port = std::to_string(closed.Port());
  const struct {
    const char* gateway;
    std::string port;
    std::string reason;
  } cases[] = {
      {"no-such-gateway.invalid", "25", "connect to gateway: no-such-gateway.invalid port 25: "},
      {"127.0.0.1", port, "connect to gateway: 127.0.0.1 port " + port + ": Connection refused"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.gateway);
    setenv("ZEMRA_SMTP_PORT", one.port.c_str(), 1);
    const MailOutcome outcome = SendMail(SampleRequest(one.gateway));
    EXPECT_EQ(outcome.mailStatus, 0);
    EXPECT_EQ(outcome.failedStep, MailStep::kConnect);
    const std::string reason = FailureReason(outcome);
    EXPECT_EQ(reason.substr(0, one.reason.size()), one.reason) << reason;
    EXPECT_GT(reason.size(), std::string("connect to gateway: no-such-gateway.invalid port 25: ").size());
  }
}

// A line break in any text that reaches a command or a header line refuses the call before
// it connects: the server's one connection is then the good call that follows.
TEST_F(SendMailDialogueTest, LineBreaksInHeaderTextsAreRefusedBeforeConnecting) {
  ScriptedServer server(DialogueScript("220 ready\r\n", kAccepting));
  ASSERT_TRUE(server.Ok());
  // Each with the name that the reason gives it.
  const std::pair<std::string MailRequest::*, const char*> fields[] = {
      {&MailRequest::gateWay, "gateway"},          {&MailRequest::fromAddress, "sender address"},
      {&MailRequest::recipientAddress, "recipient address"}, {&MailRequest::subject, "subject"},
      {&MailRequest::fromName, "sender name"},     {&MailRequest::attachment, "attachment path"}};
  for (const auto& [field, name] : fields) {
    for (const char* injected : {"\r\nRCPT TO:<eve@example.org>", "\nBcc: eve@example.org", "x\r"}) {
      MailRequest request = SampleRequest();
      request.*field += injected;
      const MailOutcome outcome = SendTo(server, request);
      EXPECT_EQ(outcome.mailStatus, 0);
      EXPECT_EQ(outcome.failedStep, MailStep::kRefused);
      EXPECT_EQ(FailureReason(outcome).find("check of the addresses and header texts: the " + std::string(name) + " holds"),
                0u)
          << FailureReason(outcome);
    }
  }
  // Anything that would end the path between "<" and ">" early and add parameters of its own.
  for (std::string MailRequest::*field : {&MailRequest::fromAddress, &MailRequest::recipientAddress}) {
    for (const char* injected : {"> AUTH=<admin@corp>", ">", "<", " SIZE=1", "\tx", "\x01", "\x7f"}) {
      MailRequest request = SampleRequest();
      request.*field += injected;
      const MailOutcome outcome = SendTo(server, request);
      EXPECT_EQ(outcome.mailStatus, 0) << injected;
      EXPECT_EQ(outcome.failedStep, MailStep::kRefused) << injected;
    }
  }
  const MailRequest good = SampleRequest();
  EXPECT_EQ(SendTo(server, good).mailStatus, 1);
  EXPECT_EQ(server.Received(), Commands() + DataOf(good, server.Received()) + kQuit);
}

TEST_F(SendMailDialogueTest, LoneLineEndsGoOutAsCrLf) {
  ScriptedServer server(DialogueScript("220 ready\r\n", kAccepting));
  MailRequest request = SampleRequest();
  request.mailText = "one\ntwo\r.\nthree\r\rfour";
  EXPECT_EQ(SendTo(server, request).mailStatus, 1);
  const std::string& received = server.Received();
  EXPECT_NE(received.find("\r\n\r\none\r\ntwo\r\n..\r\nthree\r\n\r\nfour\r\n\r\nAnn\r\n"), std::string::npos)
      << received;
  // No bare CR or LF anywhere on the wire.
  for (std::size_t i = 0; i < received.size(); ++i) {
    if (received[i] == '\r') {
      EXPECT_EQ(received[i + 1], '\n') << "at " << i;
    }
    if (received[i] == '\n') {
      EXPECT_EQ(received[i - 1], '\r') << "at " << i;
    }
  }
}

}  // namespace
