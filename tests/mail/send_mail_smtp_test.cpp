// SendMail and the sendmail command against a real SMTP server: what the server stores must be
// the composed layouts byte for byte, for plain mails and for each kind of attachment file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mail/message.h"
#include "mail/send_mail.h"
#include "tests/mail/smtp_sink.h"
#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

using zemra::mail::AttachmentName;
using zemra::mail::ComposeMessage;
using zemra::mail::MailOutcome;
using zemra::mail::MailRequest;
using zemra::mail::MessageStamp;
using zemra::mail::SendMail;

class SendMailSmtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_sink.Ok()) << "the SMTP sink did not start (python3-aiosmtpd installed?)";
    setenv("ZEMRA_SMTP_PORT", std::to_string(m_sink.Port()).c_str(), 1);
    setenv("ZEMRA_SMTP_TIMEOUT", "20", 1);
  }
  void TearDown() override {
    unsetenv("ZEMRA_SMTP_PORT");
    unsetenv("ZEMRA_SMTP_TIMEOUT");
  }
  // Returns the path of a new file under the sink's folder holding exactly bytes.
  std::string WriteFile(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(m_sink.Folder()) / "files" / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  static MailRequest Request(const std::string& attachment) {
    MailRequest request;
    request.gateWay = "127.0.0.1";
    request.recipientAddress = "bob@example.org";
    request.fromAddress = "ann@example.org";
    request.fromName = "Ann Lee";
    request.subject = "Weekly plan";
    request.mailText = "Tasks for the week:\r\n.\r\n..two dots\r\nend";
    request.signature = "-- Ann";
    request.copyWrite = "(c) Team";
    request.attachment = attachment;
    return request;
  }
  // What the server must store: the composed text, with the Date and Message-ID that stored
  // shows, and the CR LF that SendLine puts after it.
  static std::string Stored(const MailRequest& r, const std::string& stored) {
    return ComposeMessage(r.subject, r.fromName, r.fromAddress, r.recipientAddress, r.mailText, r.signature,
                          r.copyWrite, r.attachment, StampOf(stored)) +
           "\r\n";
  }
  // Returns the Date and Message-ID values of a stored message.
  static MessageStamp StampOf(const std::string& stored) {
    const auto value = [&](const std::string& name) {
      const std::size_t at = stored.find("\r\n" + name + ": ");
      if (at == std::string::npos) return std::string();
      const std::size_t start = at + name.size() + 4;
      return stored.substr(start, stored.find("\r\n", start) - start);
    };
    return {value("Date"), value("Message-ID")};
  }
  SmtpSink m_sink;
};

TEST_F(SendMailSmtpTest, PlainMailArrivesAsComposedWithItsDotLinesIntact) {
  const MailRequest request = Request("");
  const MailOutcome outcome = SendMail(request);
  ASSERT_EQ(outcome.mailStatus, 1) << outcome.lastReply;
  ASSERT_EQ(m_sink.MessageCount(), 1);
  EXPECT_EQ(m_sink.Message(1), Stored(request, m_sink.Message(1)));
  EXPECT_NE(m_sink.Message(1).find("\r\n\r\nTasks for the week:\r\n.\r\n..two dots\r\nend\r\n"), std::string::npos);
  EXPECT_EQ(m_sink.Envelope(1), "ann@example.org\nbob@example.org\n");
}

TEST_F(SendMailSmtpTest, AttachmentsArriveAsComposed) {
  const struct {
    const char* name;
    std::string path;
    std::string type;
    std::string partBody;  // what stands between the part's empty line and the closing boundary
  } cases[] = {
      {"LF lines", WriteFile("lf/notes.txt", "alpha\nbeta\n"), "text/plain; charset=us-ascii", "YWxwaGEKYmV0YQo=\r\n"},
      {"CR LF lines", WriteFile("crlf/notes.txt", "alpha\r\nbeta\r\n"), "application/octet-stream",
       "YWxwaGENCmJldGENCg==\r\n"},
      {"empty file", WriteFile("empty/notes.txt", ""), "text/plain; charset=us-ascii", "\r\n"},
      {"missing file", m_sink.Folder() + "/files/none/notes.txt", "text/plain; charset=us-ascii", "\r\n"},
      {"name with blanks", WriteFile("blank/my notes.txt", ".\nx\n"), "text/plain; charset=us-ascii", "Lgp4Cg==\r\n"},
  };
  int n = 0;
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const MailRequest request = Request(one.path);
    ASSERT_EQ(SendMail(request).mailStatus, 1);
    const std::string stored = m_sink.Message(++n);
    EXPECT_EQ(stored, Stored(request, stored));
    const std::string name = AttachmentName(one.path);
    const std::string tail = "Content-Type: " + one.type + "; name=\"" + name +
                             "\"\r\nContent-Transfer-Encoding: base64\r\n" +
                             "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n" + one.partBody +
                             "--------------205DB6B97F174EA629E0DB6D--\r\n\r\n";
    ASSERT_GE(stored.size(), tail.size());
    EXPECT_EQ(stored.substr(stored.size() - tail.size()), tail);
  }
  // No folder of the server reaches the message.
  EXPECT_EQ(m_sink.Message(1).find(m_sink.Folder()), std::string::npos);
}

// The command goes through the component, registered as a page's server would have it.
TEST_F(SendMailSmtpTest, SendmailCommandSendsAndReportsFailure) {
  TempDir registry;
  const std::map<std::string, std::string> env = {{"ZEMRA_REGISTRY", registry.File("registry.reg")},
                                                  {"ZEMRA_REGLOG", registry.File("reg.txt")},
                                                  {"ZEMRA_SMTP_PORT", std::to_string(m_sink.Port())},
                                                  {"ZEMRA_SMTP_TIMEOUT", "20"}};
  auto zemra = [&](std::vector<std::string> args) {
    args.insert(args.begin(), ZEMRA_TEST_HOST);
    return RunProcess(args, env);
  };
  ProcessResult unregistered = zemra({"sendmail", "--gateway", "127.0.0.1", "--to", "b@x", "--from", "a@x"});
  EXPECT_EQ(unregistered.status, 1);
  EXPECT_NE(unregistered.err.find("0x80040154"), std::string::npos) << unregistered.err;
  ASSERT_EQ(zemra({"register", ZEMRA_TEST_MAIL_LIB}).status, 0);

  const std::string textFile = WriteFile("body.txt", "From a file\n");
  ProcessResult sent = zemra({"sendmail", "--gateway", "127.0.0.1", "--to", "bob@example.org", "--from",
                              "ann@example.org", "--from-name", "Ann", "--subject", "Cli", "--text-file", textFile});
  EXPECT_EQ(sent.status, 0) << sent.err;
  ASSERT_EQ(m_sink.MessageCount(), 1);
  // The file's lone LF goes out as CR LF; signature and notice lines stay, empty.
  const MessageStamp stamp = StampOf(m_sink.Message(1));
  EXPECT_EQ(m_sink.Message(1), "Subject:Cli\r\nFrom: \"Ann\" <ann@example.org>\r\nTo: <bob@example.org>\r\nDate: " +
                                   stamp.date + "\r\nMessage-ID: " + stamp.messageId +
                                   "\r\n\r\nFrom a file\r\n\r\n\r\n\r\n\r\n\r\n\r\n");

  // A gateway that cannot be reached (4); a mail refused before connecting (1).
  EXPECT_EQ(zemra({"sendmail", "--gateway", "no-such-gateway.invalid", "--to", "b@x", "--from", "a@x"}).status, 4);
  EXPECT_EQ(zemra({"sendmail", "--gateway", "127.0.0.1", "--to", "b@x", "--from", "a@x", "--subject",
                   "x\r\nBcc: e@x"}).status,
            1);
  EXPECT_EQ(zemra({"sendmail", "--gateway", "127.0.0.1", "--to", "b@x"}).status, 2);
  EXPECT_EQ(zemra({"sendmail", "--gateway", "127.0.0.1", "--to", "b@x", "--from", "a@x", "--bogus", "1"}).status, 2);
  EXPECT_EQ(m_sink.MessageCount(), 1);

  // The same mail through a page's call of the component by name.
  ProcessResult called = zemra({"call", "ZEMRA.MailComponent", "SendMail", "127.0.0.1", "bob@example.org", "",
                                "ann@example.org", "Ann", "Cli", "From a file\n", "", "", ""});
  EXPECT_EQ(called.status, 0) << called.err;
  EXPECT_EQ(called.out, "1\n");
  ASSERT_EQ(m_sink.MessageCount(), 2);
  const MessageStamp second = StampOf(m_sink.Message(2));
  EXPECT_NE(second.messageId, stamp.messageId);
  std::string first = m_sink.Message(1);
  first.replace(first.find(stamp.messageId), stamp.messageId.size(), second.messageId);
  first.replace(first.find(stamp.date), stamp.date.size(), second.date);
  EXPECT_EQ(m_sink.Message(2), first);
}

}  // namespace
