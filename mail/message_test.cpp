// Tests of the message layouts byte for byte, the attachment's name and part, and the boundary.
#include "mail/message.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mail/base64_test_support.h"
#include "mail/boundary.h"

namespace zemra::mail {

namespace {

using test::FromBase64;

const std::string kUnderscores(74, '_');
const std::string kLayoutLine = std::string("--") + kLayoutBoundary;
const MessageStamp kStamp{"Mon, 21 Dec 2026 13:05:09 +0100", "<1.2@host.example.org>"};
const std::string kStampLines = "Date: Mon, 21 Dec 2026 13:05:09 +0100\r\nMessage-ID: <1.2@host.example.org>\r\n";

// GoogleTest builds a new object of this class for each test, so m_dir differs from test to test
// and equal file names in two tests cannot meet.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and holds
    // the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zemra-message-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // The overload with an error code reports a failed removal there instead of throwing, so
    // cleaning up does not fail a test that passed.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  // Returns the path of a new file in the test's folder holding exactly bytes.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = m_dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before a test reads the file. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string m_dir;
};

// Returns what stands between the second part's empty line and the line end before the closing
// boundary line of a composed multipart message.
std::string FilePartBody(const std::string& text) {
  const std::size_t begin = text.find("\r\n\r\n", text.rfind("\r\nContent-Disposition: ")) + 4;
  return text.substr(begin, text.rfind("\r\n--") - begin);
}

TEST_F(MessageTest, PlainLayoutIsExactForAsciiText) {
  const std::string text = ComposeMessage("Weekly plan", "Ann Lee", "ann@example.org",
                                          "bob@example.org", "Line one\r\nLine two", "-- Ann",
                                          "(c) Team", "", kStamp);
  EXPECT_EQ(text,
            "Subject:Weekly plan\r\n"
            "From: \"Ann Lee\" <ann@example.org>\r\n"
            "To: <bob@example.org>\r\n" +
                kStampLines +
            "\r\n"
            "Line one\r\nLine two\r\n"
            "\r\n"
            "-- Ann\r\n"
            "\r\n"
            "(c) Team\r\n");
}

TEST_F(MessageTest, EmptyInputsStillGiveEveryLine) {
  EXPECT_EQ(ComposeMessage("", "", "", "", "", "", "", "", kStamp),
            "Subject:\r\nFrom: <>\r\nTo: <>\r\n" + kStampLines + "\r\n\r\n\r\n\r\n\r\n\r\n");
}

// A quote in the sender name cannot close the display name and add mailboxes of its own; every
// other byte of the name stays as it was.
TEST_F(MessageTest, SenderNameIsEscapedInsideItsQuotes) {
  const struct {
    const char* name;
    const char* from;
  } cases[] = {
      {"Ann", "From: \"Ann\" <ann@example.org>\r\n"},
      {"Ann\" <eve@evil.example>, \"x", "From: \"Ann\\\" <eve@evil.example>, \\\"x\" <ann@example.org>\r\n"},
      {"back\\slash\\", "From: \"back\\\\slash\\\\\" <ann@example.org>\r\n"},
      {"O'Neil (team) <x>; y", "From: \"O'Neil (team) <x>; y\" <ann@example.org>\r\n"},
  };
  for (const auto& one : cases) {
    for (const std::string& attachment : {std::string(), m_dir + "/none.txt"}) {
      const std::string text = ComposeMessage("S", one.name, "ann@example.org", "bob@example.org", "", "", "",
                                              attachment, kStamp);
      EXPECT_NE(text.find(one.from), std::string::npos) << one.name << "\n" << text;
    }
  }
}

TEST_F(MessageTest, AttachmentLayoutIsExact) {
  const std::string path = WriteFile("notes.txt", "a\nb\n");
  const std::string text = ComposeMessage("Plan", "Ann", "ann@example.org", "bob@example.org",
                                          "Body", "Sig", "Copy", path, kStamp);
  EXPECT_EQ(text,
            "X-Mailer: ZEMRA Mailer\r\n"
            "MIME-Version: 1.0\r\n"
            "Subject:Plan\r\n"
            "From: \"Ann\" <ann@example.org>\r\n"
            "To: <bob@example.org>\r\n" +
                kStampLines +
            "Content-Type: multipart/mixed; boundary=\"------------205DB6B97F174EA629E0DB6D\"\r\n"
            "\r\n"
            "This is a multi-part message in MIME format.\r\n"
            "--------------205DB6B97F174EA629E0DB6D\r\n"
            "Content-Type: text/plain; charset=us-ascii\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "Body\r\n"
            "\r\n"
            "Sig\r\n"
            "\r\n"
            "Copy\r\n"
            "\r\n" +
                kUnderscores +
                "\r\n"
                "\r\n"
                "--------------205DB6B97F174EA629E0DB6D\r\n"
                "Content-Type: text/plain; charset=us-ascii; name=\"notes.txt\"\r\n"
                "Content-Transfer-Encoding: base64\r\n"
                "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"
                "\r\n"
                "YQpiCg==\r\n"
                "--------------205DB6B97F174EA629E0DB6D--\r\n");
}

TEST_F(MessageTest, MissingFileAndTrailingSeparatorGiveAnEmptyPart) {
  for (const std::string& path : {m_dir + "/gone/", m_dir + "/no file.txt", m_dir}) {
    const std::string text = ComposeMessage("", "", "", "", "", "", "", path, kStamp);
    const std::string name = AttachmentName(path);
    const std::string tail = "Content-Type: text/plain; charset=us-ascii; name=\"" + name +
                             "\"\r\n"
                             "Content-Transfer-Encoding: base64\r\n"
                             "Content-Disposition: attachment; filename=\"" +
                             name +
                             "\"\r\n"
                             "\r\n"
                             "\r\n" +
                             kLayoutLine + "--\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << path;
  }
}

// Text that ASCII lines cannot carry: the plain layout gains its MIME headers and goes as
// quoted-printable; header texts become encoded words.
TEST_F(MessageTest, NonAsciiPlainMailIsDeclaredAndEncoded) {
  const std::string text = ComposeMessage("Caf\xC3\xA9 plan", "Ren\xC3\xA9" "e", "ann@example.org", "bob@example.org",
                                          "Gr\xC3\xBC\xC3\x9F""e", "", "", "", kStamp);
  EXPECT_EQ(text,
            "Subject: =?UTF-8?B?Q2Fmw6kgcGxhbg==?=\r\n"
            "From: =?UTF-8?B?UmVuw6ll?= <ann@example.org>\r\n"
            "To: <bob@example.org>\r\n" +
                kStampLines +
                "MIME-Version: 1.0\r\n"
                "Content-Type: text/plain; charset=UTF-8\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n"
                "\r\n"
                "Gr=C3=BC=C3=9Fe\r\n\r\n\r\n\r\n\r\n");
  // An ASCII line over 998 bytes cannot go as it is either.
  const std::string longLine = ComposeMessage("S", "A", "a@x", "b@x", std::string(1200, 'w'), "", "", "", kStamp);
  EXPECT_NE(longLine.find("Content-Transfer-Encoding: quoted-printable\r\n\r\n" + std::string(75, 'w') + "=\r\n"),
            std::string::npos);
}

// The second part carries the file's bytes in base64 whatever they are, and nothing of the line
// end before the closing boundary line; it is declared text only where every reader keeps it so.
TEST_F(MessageTest, FilePartCarriesTheBytesExactly) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  const struct {
    const char* name;
    std::string content;
    std::string type;
  } cases[] = {
      {"lf.txt", "a\nb\n", "text/plain; charset=us-ascii"},
      {"no-end.txt", "a\nb", "text/plain; charset=us-ascii"},
      {"utf8.txt", "\xC3\xA9t\xC3\xA9\n\n", "text/plain; charset=UTF-8"},
      {"empty.txt", "", "text/plain; charset=us-ascii"},
      {"crlf.txt", "a\r\nb\r\n", "application/octet-stream"},
      {"bare-cr.txt", std::string(1024, 'x') + "\r" + std::string(1023, 'y'), "application/octet-stream"},
      {"nul.txt", std::string("a\0b\n", 4), "application/octet-stream"},
      {"latin1.txt", "caf\xE9\n", "application/octet-stream"},
      {"all.bin", allBytes + allBytes, "application/octet-stream"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const std::string text =
        ComposeMessage("S", "A", "a@x", "b@x", "Body", "", "", WriteFile(one.name, one.content), kStamp);
    EXPECT_NE(text.find("\r\nContent-Type: " + one.type + "; name=\"" + one.name +
                        "\"\r\nContent-Transfer-Encoding: base64\r\n"),
              std::string::npos)
        << text;
    const std::string body = FilePartBody(text);
    EXPECT_EQ(FromBase64(body), one.content);
    if (!body.empty()) {
      EXPECT_NE(body.back(), '\n');
    }
    std::size_t start = 0;
    for (std::size_t end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2) {
      EXPECT_EQ(end - start, 76u);
    }
    EXPECT_LE(body.size() - start, 76u);
  }
}

TEST_F(MessageTest, AttachmentNamesThatAQuotedStringWouldNotCarry) {
  const struct {
    std::string name;
    std::string parameter;
  } cases[] = {
      {"my notes.txt", "name=\"my notes.txt\""},
      {"r\xC3\xA9sum\xC3\xA9.txt", "name*=UTF-8''r%C3%A9sum%C3%A9.txt"},
      {"back\\slash.bin", "name*=UTF-8''back%5Cslash.bin"},
      {"say \"hi\".txt", "name*=UTF-8''say%20%22hi%22.txt"},
      {"=?x?=.txt", "name*=UTF-8''%3D%3Fx%3F%3D.txt"},
  };
  for (const auto& one : cases) {
    const std::string text = ComposeMessage("S", "A", "a@x", "b@x", "", "", "", WriteFile(one.name, "x"), kStamp);
    EXPECT_NE(text.find("charset=us-ascii; " + one.parameter + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Content-Disposition: attachment; file" + one.parameter + "\r\n"), std::string::npos) << text;
  }
  // A long name goes on a folded line of its own.
  const std::string longName = std::string(90, 'n') + ".txt";
  const std::string text = ComposeMessage("S", "A", "a@x", "b@x", "", "", "", WriteFile(longName, "x"), kStamp);
  EXPECT_NE(text.find("Content-Disposition: attachment;\r\n filename=\"" + longName + "\"\r\n"), std::string::npos);
}

TEST(MessageStampTest, DateAndIdHaveTheirForm) {
  // 2026-12-21 12:00:00 UTC was a Monday.
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the changed TZ before the next date is computed.
  tzset();
  EXPECT_EQ(MailDate(1797854400), "Mon, 21 Dec 2026 12:00:00 +0000");
  // A POSIX TZ value counts hours west of UTC as positive, so "-5:30" lies ahead of UTC and prints
  // as +0530, and "+3" below prints as -0300.
  setenv("TZ", "XST-5:30", 1);
  tzset();
  EXPECT_EQ(MailDate(1797854400), "Mon, 21 Dec 2026 17:30:00 +0530");
  setenv("TZ", "YST+3", 1);
  tzset();
  EXPECT_EQ(MailDate(1797854400), "Mon, 21 Dec 2026 09:00:00 -0300");
  // In UTC this is midnight of 1 January 2027, so the years differ and OffsetMinutes takes the day
  // difference as -1: -1440 + 21 * 60 = -180 minutes. The difference of the days of the year, 364
  // - 0, would give a wrong offset.
  EXPECT_EQ(MailDate(1798761600), "Thu, 31 Dec 2026 21:00:00 -0300");  // a day and a year back
  unsetenv("TZ");
  tzset();
  // Both stamps may fall in the same microsecond and share the process's random part; the counter
  // still keeps their ids apart.
  const MessageStamp one = NewMessageStamp(), two = NewMessageStamp();
  EXPECT_NE(one.messageId, two.messageId);
  EXPECT_EQ(one.messageId.front(), '<');
  EXPECT_EQ(one.messageId.back(), '>');
  EXPECT_NE(one.messageId.find("@" + MailHostName() + ">"), std::string::npos);
}

TEST(AttachmentNameTest, TakesThePartAfterTheLastSlash) {
  const struct {
    const char* attachment;
    const char* name;
  } cases[] = {
      {"notes.txt", "notes.txt"},
      {"/srv/files/notes.txt", "notes.txt"},
      {"/srv/files/back\\slash.bin", "back\\slash.bin"},
      {"C:\\data\\plan file.txt", "C:\\data\\plan file.txt"},
      {"/srv/mixed\\dir/last\\name.txt", "last\\name.txt"},
      {"/srv/files/", ""},
      {"", ""},
  };
  for (const auto& one : cases) EXPECT_EQ(AttachmentName(one.attachment), one.name) << one.attachment;
}

TEST_F(MessageTest, BareFileNameIsLookedUpInTheCurrentFolder) {
  WriteFile("bare.txt", "x\n");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(m_dir);
  const std::string text = ComposeMessage("S", "A", "a@x", "b@x", "", "", "", "bare.txt", kStamp);
  std::filesystem::current_path(previous);
  EXPECT_EQ(FilePartBody(text), "eAo=");
}

// Returns the boundary parameter of a composed multipart message.
std::string BoundaryOf(const std::string& text) {
  const std::string key = "; boundary=\"";
  const std::size_t at = text.find(key) + key.size();
  return text.substr(at, text.find('"', at) - at);
}

// A body or file that holds the boundary (an earlier mail pasted or attached) moves the message to
// another one; the layout's stays wherever nothing holds it.
TEST_F(MessageTest, BoundaryIsAbsentFromEveryPart) {
  const std::string earlier = ComposeMessage("Old", "Ann", "a@x", "b@x", "old", "", "", WriteFile("old.txt", "o\n"), kStamp);
  const struct {
    const char* what;
    std::string mailText, file;
    bool layouts;
  } cases[] = {
      {"nothing holds it", "Body", "x\n", true},
      {"the body holds an earlier mail", "Forwarded:\r\n" + earlier, "x\n", false},
      {"the file holds the boundary line", "Body", "a\n" + kLayoutLine + "\nb\n", true},
      {"the file name holds it", "Body", "x", false},
  };
  int n = 0;
  for (const auto& one : cases) {
    SCOPED_TRACE(one.what);
    const std::string name = std::string(one.what) == "the file name holds it" ? kLayoutBoundary : "f.txt";
    const std::string path = WriteFile(std::to_string(++n) + name, one.file);
    const std::string text = ComposeMessage("S", "A", "a@x", "b@x", one.mailText, "", "", path, kStamp);
    const std::string boundary = BoundaryOf(text);
    if (one.layouts) {
      EXPECT_EQ(boundary, kLayoutBoundary);
    } else {
      EXPECT_NE(boundary, kLayoutBoundary);
      EXPECT_EQ(boundary.size(), 36u);
      EXPECT_EQ(boundary.substr(0, 12), std::string(12, '-'));
      EXPECT_EQ(boundary.find_first_not_of("0123456789ABCDEF", 12), std::string::npos) << boundary;
    }
    // The boundary stands in the Content-Type and in the three delimiter lines, nowhere else.
    std::size_t count = 0;
    for (std::size_t at = text.find(boundary); at != std::string::npos; at = text.find(boundary, at + 1)) ++count;
    EXPECT_EQ(count, 4u) << text;
    EXPECT_NE(text.find("\r\n--" + boundary + "\r\nContent-Type: text/plain"), std::string::npos);
    EXPECT_NE(text.find("\r\n--" + boundary + "--\r\n"), std::string::npos);
    EXPECT_EQ(FromBase64(FilePartBody(text)), one.file);
  }
}

TEST(BoundaryTest, DrawsAgainUntilNoPartHoldsIt) {
  const std::string first = std::string(12, '-') + "111111111111111111111111";
  const std::string second = std::string(12, '-') + "222222222222222222222222";
  int draws = 0;
  const auto scripted = [&] { return std::string(24, static_cast<char>('1' + draws++)); };
  EXPECT_EQ(ChooseBoundary({"plain", "parts"}, scripted), kLayoutBoundary);
  EXPECT_EQ(draws, 0);
  const std::string holder = std::string("x") + kLayoutBoundary + "y";
  EXPECT_EQ(ChooseBoundary({"plain", holder + first}, scripted), second);
  EXPECT_EQ(draws, 2);
  // The real draws differ from each other.
  const std::string one = ChooseBoundary({holder}), two = ChooseBoundary({holder});
  EXPECT_NE(one, two);
}

}  // namespace

}  // namespace zemra::mail
