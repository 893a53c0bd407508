// Tests of the message layouts byte for byte, the attachment name and the attachment text.
#include "mail/message.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zemra::mail {

namespace {

// Composes messages with a fixed stamp and compares them with literal text, so that a changed byte
// in either layout shows up. Attachments are real files, written to a folder that the fixture
// makes before a test and removes after it, so they pass through the same reading code as in use.
// The tests without the fixture check dates under chosen time zones, the uniqueness of ids and the
// name cut from a path.
const std::string kUnderscores(74, '_');
const MessageStamp kStamp{"Mon, 21 Dec 2026 13:05:09 +0100", "<1.2@host.example.org>"};
// Repeats the two values of kStamp as finished header lines; a change to one constant needs the
// same change in the other.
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

TEST_F(MessageTest, PlainLayoutIsExactForAsciiText) {
  const std::string text = ComposeMessage("Weekly plan", "Ann Lee", "ann@example.org",
                                          "bob@example.org", "Line one\r\nLine two", "-- Ann",
                                          "(c) Team", "", kStamp);
  // ASCII text with short lines gets no MIME headers here. The CR LF inside the mail text passes
  // through unchanged.
  EXPECT_EQ(text,
            "Subject:Weekly plan\r\n"
            "From: \"Ann Lee\"<ann@example.org>\r\n"
            "To: bob@example.org\r\n" +
                kStampLines +
            "\r\n"
            "Line one\r\nLine two\r\n"
            "\r\n"
            "-- Ann\r\n"
            "\r\n"
            "(c) Team\r\n");
}

TEST_F(MessageTest, EmptyInputsStillGiveEveryLine) {
  // Six line ends follow the stamp: one ends the header, three end the empty body, signature and
  // notice, and two are the empty lines between those.
  EXPECT_EQ(ComposeMessage("", "", "", "", "", "", "", "", kStamp),
            "Subject:\r\nFrom: \"\"<>\r\nTo: \r\n" + kStampLines + "\r\n\r\n\r\n\r\n\r\n\r\n");
}

// A quote in the sender name cannot close the display name and add mailboxes of its own; every
// other byte of the name stays as it was.
TEST_F(MessageTest, SenderNameIsEscapedInsideItsQuotes) {
  const struct {
    const char* name;
    const char* from;
  } cases[] = {
      {"Ann", "From: \"Ann\"<ann@example.org>\r\n"},
      {"Ann\" <eve@evil.example>, \"x", "From: \"Ann\\\" <eve@evil.example>, \\\"x\"<ann@example.org>\r\n"},
      {"back\\slash\\", "From: \"back\\\\slash\\\\\"<ann@example.org>\r\n"},
      {"O'Neil (team) <x>; y", "From: \"O'Neil (team) <x>; y\"<ann@example.org>\r\n"},
  };
  for (const auto& one : cases) {
    // A non-empty attachment is enough to select the multipart layout, even though none.txt does
    // not exist, so each name is checked in both layouts.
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
  // The two lines of the file are followed by two empty ones: TextLines adds the first and the
  // AddLine around the part text adds the second. The row of underscores belongs to the first
  // part.
  EXPECT_EQ(text,
            "X-Mailer: ZEMRA Mailer\r\n"
            "MIME-Version: 1.0\r\n"
            "Subject:Plan\r\n"
            "From: \"Ann\"<ann@example.org>\r\n"
            "To: bob@example.org\r\n" +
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
                "Content-Transfer-Encoding: 7bit\r\n"
                "Content-Disposition: inline; filename=\"notes.txt\"\r\n"
                "\r\n"
                "a\r\nb\r\n\r\n"
                "\r\n"
                "--------------205DB6B97F174EA629E0DB6D--\r\n");
}

TEST_F(MessageTest, MissingFileAndTrailingSeparatorKeepTheLayout) {
  // The name rows end right after "name=" / "filename="; the part body is one empty line.
  const std::string text = ComposeMessage("", "", "", "", "", "", "", m_dir + "/gone/", kStamp);
  const std::string tail =
      "Content-Type: text/plain; charset=us-ascii; name=\"\"\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "Content-Disposition: inline; filename=\"\"\r\n"
      "\r\n"
      "\r\n"
      "--------------205DB6B97F174EA629E0DB6D--\r\n";
  // Both sizes are unsigned, so without this check a text shorter than the tail would make the
  // subtraction below wrap around.
  ASSERT_GE(text.size(), tail.size());
  // The path ends with a separator, so its name is empty while the attachment itself is not: the
  // multipart layout is kept, with an empty quoted name.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  // Here the file is missing but its name is known, so the name still appears, with its blank kept
  // inside the quotes.
  const std::string missing = ComposeMessage("", "", "", "", "", "", "", m_dir + "/no file.txt", kStamp);
  EXPECT_NE(missing.find("; name=\"no file.txt\"\r\n"), std::string::npos);
  EXPECT_NE(missing.find("filename=\"no file.txt\"\r\n\r\n\r\n--------------205DB6B97F174EA629E0DB6D--\r\n"),
            std::string::npos);
}

// Text that ASCII lines cannot carry: the plain layout gains its MIME headers and goes as
// quoted-printable; header texts become encoded words.
TEST_F(MessageTest, NonAsciiPlainMailIsDeclaredAndEncoded) {
  // The literals are split after the last hex escape because "e" is itself a hex digit: written in
  // one piece, "\xA9e" would be read as a single escape.
  const std::string text = ComposeMessage("Caf\xC3\xA9 plan", "Ren\xC3\xA9" "e", "ann@example.org", "bob@example.org",
                                          "Gr\xC3\xBC\xC3\x9F""e", "", "", "", kStamp);
  EXPECT_EQ(text,
            "Subject: =?UTF-8?B?Q2Fmw6kgcGxhbg==?=\r\n"
            "From: =?UTF-8?B?UmVuw6ll?= <ann@example.org>\r\n"
            "To: bob@example.org\r\n" +
                kStampLines +
                "MIME-Version: 1.0\r\n"
                "Content-Type: text/plain; charset=UTF-8\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n"
                "\r\n"
                "Gr=C3=BC=C3=9Fe\r\n\r\n\r\n\r\n\r\n");
  // An ASCII line over 998 bytes cannot go as it is either.
  const std::string longLine = ComposeMessage("S", "A", "a@x", "b@x", std::string(1200, 'w'), "", "", "", kStamp);
  // The 75 letters and the "=" of the soft break fill the 76 characters a quoted-printable line
  // may have; the rest of the 1200 letters follow on further lines.
  EXPECT_NE(longLine.find("Content-Transfer-Encoding: quoted-printable\r\n\r\n" + std::string(75, 'w') + "=\r\n"),
            std::string::npos);
}

// The second part: a text file stays text (encoded when it must be), any other file goes as its
// bytes in base64; a name that is not ASCII goes RFC 2231 encoded.
TEST_F(MessageTest, AttachmentPartByContent) {
  // The length is given because the NUL would otherwise end the literal after "%PDF". That NUL is
  // enough to make the content count as no text.
  const std::string binary("%PDF\0\r\n\xFF", 8);
  // Name and content are encoded independently: the last row has a non-ASCII name in its extended
  // form, while its one-letter content still goes as 7bit. The 8 bytes of scan.pdf give two full
  // base64 groups and one padded with a single "=".
  const struct {
    const char* name;
    std::string content;
    std::string headers;
    std::string body;
  } cases[] = {
      {"plain.txt", "a\nb\n",
       "Content-Type: text/plain; charset=us-ascii; name=\"plain.txt\"\r\nContent-Transfer-Encoding: 7bit\r\n"
       "Content-Disposition: inline; filename=\"plain.txt\"\r\n",
       "a\r\nb\r\n\r\n\r\n"},
      {"utf8.txt", "\xC3\xA9t\xC3\xA9\n",
       "Content-Type: text/plain; charset=UTF-8; name=\"utf8.txt\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"
       "Content-Disposition: inline; filename=\"utf8.txt\"\r\n",
       "=C3=A9t=C3=A9\r\n\r\n\r\n"},
      {"scan.pdf", binary,
       "Content-Type: application/octet-stream; name=\"scan.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
       "Content-Disposition: inline; filename=\"scan.pdf\"\r\n",
       "JVBERgANCv8=\r\n"},
      {"r\xC3\xA9sum\xC3\xA9.txt", "x",
       "Content-Type: text/plain; charset=us-ascii; name*=UTF-8''r%C3%A9sum%C3%A9.txt\r\n"
       "Content-Transfer-Encoding: 7bit\r\nContent-Disposition: inline; filename*=UTF-8''r%C3%A9sum%C3%A9.txt\r\n",
       "x\r\n\r\n\r\n"},
  };
  for (const auto& one : cases) {
    const std::string text =
        ComposeMessage("S", "A", "a@x", "b@x", "Body", "", "", WriteFile(one.name, one.content), kStamp);
    // The tail runs from the part's headers to the closing boundary, so extra or lost bytes
    // anywhere in the second part fail the comparison.
    const std::string tail = one.headers + "\r\n" + one.body + "--------------205DB6B97F174EA629E0DB6D--\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << one.name;
    EXPECT_EQ(text.find("Status:"), std::string::npos);
  }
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

TEST(AttachmentNameTest, TakesThePartAfterTheLastSeparator) {
  const struct {
    const char* attachment;
    const char* name;
  } cases[] = {
      {"notes.txt", "notes.txt"},
      {"/srv/files/notes.txt", "notes.txt"},
      {"C:\\data\\plan file.txt", "plan file.txt"},
      {"/srv/mixed\\dir/last\\name.txt", "name.txt"},
      {"/srv/files/", ""},
      {"C:\\data\\", ""},
      {"", ""},
  };
  // The last separator of either kind counts, so a path that mixes "/" and "\" is cut after
  // whichever comes later.
  for (const auto& one : cases) EXPECT_EQ(AttachmentName(one.attachment), one.name) << one.attachment;
}

TEST_F(MessageTest, AttachmentTextReadsLinesAndAddsOneEmptyLine) {
  // Strings rather than C strings, because one row holds a NUL that has to survive in both
  // columns. "a\nb" and "a\nb\n" give the same text: a final line end starts no further line.
  const struct {
    std::string content;
    std::string text;
  } table[] = {
      {"a\nb\n", "a\r\nb\r\n\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n\r\n"},
      {"a\nb", "a\r\nb\r\n\r\n"},
      {"", "\r\n"},
      {"\n", "\r\n\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n\r\n"},
      {"a\rb\n", "a\rb\r\n\r\n"},  // a lone CR stays in its line; the sender repairs it later
      {std::string("a\0b\n", 4), std::string("a\0b\r\n\r\n", 7)},
  };
  int index = 0;
  for (const auto& one : table) {
    const std::string path = WriteFile("case" + std::to_string(index++), one.content);
    EXPECT_EQ(AttachmentText(path), one.text) << "case " << index - 1;
  }
  // A missing file gives no text at all, while the empty file in the table still gives one CR LF.
  EXPECT_EQ(AttachmentText(m_dir + "/missing.txt"), "");
  EXPECT_EQ(AttachmentText(m_dir), "");  // a folder is no file to attach
}

TEST_F(MessageTest, BareFileNameIsLookedUpInTheCurrentFolder) {
  WriteFile("bare.txt", "x\n");
  const auto previous = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back before the check and before
  // TearDown removes the folder.
  std::filesystem::current_path(m_dir);
  const std::string text = AttachmentText("bare.txt");
  std::filesystem::current_path(previous);
  EXPECT_EQ(text, "x\r\n\r\n");
}

}  // namespace

}  // namespace zemra::mail
