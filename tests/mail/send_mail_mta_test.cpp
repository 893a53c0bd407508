// SendMail against real mail servers that nobody here wrote: a throwaway Postfix delivering into a
// Maildir, and qpsmtpd with its strict HELO and header checks. Every mail must be accepted and
// delivered, and six independent mail readers must read each delivered message with its subject,
// sender name, text and file (name and bytes) as sent; Python's email parser must find no defect.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mail/message_stamp.h"
#include "mail/send_mail.h"
#include "tests/mail/smtp_sink.h"
#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

using zemra::mail::MailHostName;
using zemra::mail::MailOutcome;
using zemra::mail::MailRequest;
using zemra::mail::MailStepName;
using zemra::mail::SendMail;

// Returns text as a JSON string (the texts here are UTF-8).
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the byte 0xC3 is negative and would pass the test for control bytes
    // below; the cast prevents that.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Where a case's text or file comes from: given here, or the last mail with a file that this
// run delivered, as the mailbox holds it.
enum class Earlier { kNone, kAsFile, kAsBody };

struct MailCase {
  const char* name;
  std::string subject, fromName, mailText;
  std::string fileName, fileBytes;  // no file when fileName is empty
  Earlier earlier = Earlier::kNone;
};

std::vector<MailCase> Cases() {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  std::string longLine(1500, 'w');
  longLine += "\xC3\xA9nd";
  std::string longSubject;
  while (longSubject.size() < 1208) longSubject += "word" + std::to_string(longSubject.size()) + " ";
  longSubject.resize(1208);
  // A file that holds the layout's boundary lines among text of its own.
  const std::string boundaryLine = "--------------205DB6B97F174EA629E0DB6D";
  std::string holdsBoundary = "before\n" + boundaryLine + "\nContent-Type: text/plain\n\ninside\n";
  while (holdsBoundary.size() < 6000) holdsBoundary += "line " + std::to_string(holdsBoundary.size()) + "\n";
  holdsBoundary += boundaryLine + "--\nafter\n";
  std::string bareCr;
  for (int i = 0; bareCr.size() < 2048; ++i) bareCr += (i % 9 == 0) ? '\r' : static_cast<char>('a' + i % 26);
  return {
      {"ASCII plain", "Weekly plan", "Ann Lee", "Tasks:\r\n.\r\n..two dots\r\nend", "", ""},
      {"quotes in the name", "Plan", "Ann \"The Boss\" Lee \\ x", "Body", "", ""},
      {"non-ASCII plain",
       "Caf\xC3\xA9 \xE2\x80\x94 \xC3\x9C" "bersicht der Aufgaben f\xC3\xBCr die Woche \xE8\xA8\x88\xE7\x94\xBB \xE8\xA8\x88\xE7\x94\xBB",
       "Ren\xC3\xA9" "e M\xC3\xBCller", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n= equals\r\n" + longLine, "", ""},
      {"subject a reader would decode", "literal =?UTF-8?B?SGk=?= here", "=?UTF-8?B?SGk=?=", "Body", "", ""},
      {"1208-byte subject", longSubject, "Ann", "Body", "", ""},
      {"1208-byte subject without a blank", std::string(1208, 'x'), std::string(120, 'n'), "Body", "", ""},
      {"text file with blanks in its name", "Notes", "Ann", "See the file", "my notes.txt", ".\nline two\n"},
      {"UTF-8 file with a non-ASCII name", "R\xC3\xA9sum\xC3\xA9", "Ann", "Attached",
       "r\xC3\xA9sum\xC3\xA9 2026.txt", "Z\xC3\xBCrich\nM\xC3\xBCnchen\n\n"},
      {"binary file", "Scan", "Ann", "The scan", "scan.pdf", "%PDF-1.4\r\n" + allBytes + "\n.\r\n"},
      {"Latin-1 file", "Legacy", "Ann", "Old text", "legacy.txt", "caf\xE9 cr\xE8me\n"},
      {"file holding the boundary line", "Boundary", "Ann", "Attached", "boundary.txt", holdsBoundary},
      {"earlier mail attached", "Earlier", "Ann", "The mail before", "earlier.eml", "", Earlier::kAsFile},
      {"earlier mail in the body", "Quoted", "Ann", "", "note.txt", "a note\n", Earlier::kAsBody},
      {"file with bare CR bytes", "Bare CR", "Ann", "Attached", "bare-cr.txt", bareCr},
      {"CR LF text file", "CR LF", "Ann", "Attached", "crlf.txt", "alpha\r\nbeta\r\n"},
      {"file without a last line end", "No end", "Ann", "Attached", "no-end.txt", "alpha\nbeta"},
      {"empty file", "Empty", "Ann", "Attached", "empty.txt", ""},
      {"backslash in the name", "Backslash", "Ann", "Attached", "back\\slash.bin", "\x01\x02"},
  };
}

// Returns the path of the next mail that lands in the Maildir folder inbox and is not in seen yet
// (adding it there), or empty when none comes within a minute. Delivery follows the accepting reply.
std::string NextDelivered(const std::filesystem::path& inbox, std::set<std::string>& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(inbox, ignored)) {
      if (seen.insert(entry.path().string()).second) return entry.path().string();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::string();
}

class SendMailMtaTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SendMailMtaTest, EveryMailIsDeliveredAndReadsWithoutDefect) {
  SmtpSink server(ZEMRA_REAL_MTA_SCRIPT, {GetParam()});
  ASSERT_TRUE(server.Ok()) << GetParam() << " did not start: " << server.StartLine();
  setenv("ZEMRA_SMTP_PORT", std::to_string(server.Port()).c_str(), 1);
  setenv("ZEMRA_SMTP_TIMEOUT", "30", 1);
  const std::filesystem::path inbox = std::filesystem::path(server.Folder()) / "mail" / "inbox" / "new";
  TempDir files;
  std::set<std::string> seen;
  std::string earlierMail;
  for (const MailCase& one : Cases()) {
    SCOPED_TRACE(one.name);
    MailRequest request;
    request.gateWay = "127.0.0.1";
    request.recipientAddress = "bob@example.org";
    request.fromAddress = "ann@example.org";
    request.fromName = one.fromName;
    request.subject = one.subject;
    request.mailText = one.earlier == Earlier::kAsBody ? earlierMail : one.mailText;
    request.signature = "-- Ann";
    request.copyWrite = "(c) Team";
    if (!one.fileName.empty()) {
      std::filesystem::create_directories(files.File(one.name));
      request.attachment = files.File(one.name) + "/" + one.fileName;
      WriteFile(request.attachment, one.earlier == Earlier::kAsFile ? earlierMail : one.fileBytes);
    }
    const MailOutcome outcome = SendMail(request);
    ASSERT_EQ(outcome.mailStatus, 1) << MailStepName(outcome.failedStep) << ": " << outcome.lastReply;

    const std::string delivered = NextDelivered(inbox, seen);
    ASSERT_FALSE(delivered.empty()) << "not delivered";

    const std::string raw = ReadFile(delivered);
    const std::size_t idAt = raw.find("\nMessage-ID: <");
    ASSERT_NE(idAt, std::string::npos) << raw;
    const std::string id = raw.substr(idAt + 13, raw.find_first_of("\r\n", idAt + 1) - idAt - 13);
    EXPECT_EQ(id.substr(id.size() - MailHostName().size() - 2), "@" + MailHostName() + ">");
    std::string expected = "{\"subject\": " + Json(one.subject) + ", \"from_name\": " + Json(one.fromName) +
                           ", \"from_address\": \"ann@example.org\", \"to\": \"bob@example.org\", \"message_id\": " +
                           Json(id) + ", \"body\": ";
    std::string body = request.mailText + "\r\n\r\n-- Ann\r\n\r\n(c) Team\r\n";
    if (one.fileName.empty()) {
      expected += Json(body);
    } else {
      expected += Json(body + "\r\n" + std::string(74, '_') + "\r\n") + ", \"attachment\": {\"name\": " +
                  Json(one.fileName) + ", \"path\": " + Json(request.attachment) + "}";
    }
    expected += "}";
    WriteFile(files.File("expected.json"), expected);
    const ProcessResult checked =
        RunProcess({ZEMRA_SYSTEM_PYTHON, ZEMRA_CHECK_MESSAGE_SCRIPT, delivered, files.File("expected.json")});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err << "\n" << raw.substr(0, 4000);
    if (!one.fileName.empty()) earlierMail = raw;
  }
  unsetenv("ZEMRA_SMTP_PORT");
  unsetenv("ZEMRA_SMTP_TIMEOUT");
}

// SpamAssassin with its local rules only (no network test, no learning, nothing kept in a home
// folder) scores each mail delivered through Postfix; the only rule it may give is the one for mail
// that came through trusted hosts only, which every mail sent over loopback gets.
TEST(SendMailSpamRulesTest, PlainAndAttachmentMailsGiveNoHeaderRule) {
  SmtpSink server(ZEMRA_REAL_MTA_SCRIPT, {"postfix"});
  ASSERT_TRUE(server.Ok()) << "postfix did not start: " << server.StartLine();
  setenv("ZEMRA_SMTP_PORT", std::to_string(server.Port()).c_str(), 1);
  setenv("ZEMRA_SMTP_TIMEOUT", "30", 1);
  const std::filesystem::path inbox = std::filesystem::path(server.Folder()) / "mail" / "inbox" / "new";
  TempDir files;
  std::set<std::string> seen;
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "with a file" : "plain");
    MailRequest request;
    request.gateWay = "127.0.0.1";
    request.recipientAddress = "bob@example.org";
    request.fromAddress = "ann@example.org";
    request.fromName = "Ann Lee";
    request.subject = "Weekly plan for the team";
    request.mailText = "Hello Bob,\r\n\r\nthe plan for next week is in the project as we agreed on Monday.";
    request.signature = "-- Ann";
    request.copyWrite = "(c) Team";
    if (withFile) {
      request.attachment = files.File("plan.txt");
      WriteFile(request.attachment, "Monday: review\nTuesday: tests\n");
    }
    const MailOutcome outcome = SendMail(request);
    ASSERT_EQ(outcome.mailStatus, 1) << MailStepName(outcome.failedStep) << ": " << outcome.lastReply;
    const std::string delivered = NextDelivered(inbox, seen);
    ASSERT_FALSE(delivered.empty()) << "not delivered";
    const ProcessResult scored =
        RunProcess({"/usr/bin/spamassassin", "-L", "-t", "-x", "--cf=use_bayes 0", "--cf=bayes_auto_learn 0", delivered},
                   {{"HOME", files.Path()}});
    ASSERT_EQ(scored.status, 0) << scored.err;
    const std::size_t at = scored.out.find("\nX-Spam-Status: ");
    ASSERT_NE(at, std::string::npos) << scored.out;
    // The header may be folded anywhere between its items.
    std::string status = scored.out.substr(at + 1, scored.out.find("version=", at) - at - 1);
    std::replace_if(status.begin(), status.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
    const std::size_t tests = status.find("tests=");
    ASSERT_NE(tests, std::string::npos) << status;
    std::string rules = status.substr(tests + 6, status.find(" autolearn=", tests) - tests - 6);
    rules.erase(std::remove(rules.begin(), rules.end(), ' '), rules.end());
    EXPECT_TRUE(rules == "ALL_TRUSTED" || rules == "none") << status << "\n" << ReadFile(delivered);
  }
  unsetenv("ZEMRA_SMTP_PORT");
  unsetenv("ZEMRA_SMTP_TIMEOUT");
}

// The server's name becomes the end of the test's name, which may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Servers, SendMailMtaTest, ::testing::Values("postfix", "qpsmtpd"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
