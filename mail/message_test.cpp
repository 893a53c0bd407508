// Tests of the message layouts byte for byte, the attachment name and the attachment text.
#include "mail/message.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kUnderscores(74, '_');

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemra-message-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  // Returns the path of a new file in the test's folder holding exactly bytes.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string m_dir;
};

TEST_F(MessageTest, PlainLayoutIsExactAndPassesBytesThrough) {
  // A subject above 0x7F goes out as its bytes; nothing is encoded or quoted.
  const std::string text = ComposeMessage("Caf\xC3\xA9 plan", "Ann Lee", "ann@example.org",
                                          "bob@example.org", "Line one\r\nLine two", "-- Ann",
                                          "(c) Team", "");
  EXPECT_EQ(text,
            "Subject:Caf\xC3\xA9 plan\r\n"
            "From: \"Ann Lee\"<ann@example.org>\r\n"
            "To: bob@example.org\r\n"
            "\r\n"
            "Line one\r\nLine two\r\n"
            "\r\n"
            "-- Ann\r\n"
            "\r\n"
            "(c) Team\r\n");
}

TEST_F(MessageTest, EmptyInputsStillGiveEveryLine) {
  EXPECT_EQ(ComposeMessage("", "", "", "", "", "", "", ""),
            "Subject:\r\nFrom: \"\"<>\r\nTo: \r\n\r\n\r\n\r\n\r\n\r\n\r\n");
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
    for (const std::string& attachment : {std::string(), m_dir + "/none.txt"}) {
      const std::string text = ComposeMessage("S", one.name, "ann@example.org", "bob@example.org", "", "", "",
                                              attachment);
      EXPECT_NE(text.find(one.from), std::string::npos) << one.name << "\n" << text;
    }
  }
}

TEST_F(MessageTest, AttachmentLayoutIsExact) {
  const std::string path = WriteFile("notes.txt", "a\nb\n");
  const std::string text = ComposeMessage("Plan", "Ann", "ann@example.org", "bob@example.org",
                                          "Body", "Sig", "Copy", path);
  EXPECT_EQ(text,
            "X-Mailer: ZEMRA Mailer\r\n"
            "MIME-Version: 1.0\r\n"
            "Subject:Plan\r\n"
            "From: \"Ann\"<ann@example.org>\r\n"
            "To: bob@example.org\r\n"
            "Content-Type: multipart/mixed; boundary=\"------------205DB6B97F174EA629E0DB6D\"\r\n"
            "Status: RO\r\n"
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
                "Content-Type: text/plain; charset=us-ascii; name=notes.txt\r\n"
                "Content-Transfer-Encoding: 7bit\r\n"
                "Content-Disposition: inline; filename=notes.txt\r\n"
                "\r\n"
                "a\r\nb\r\n\r\n"
                "\r\n"
                "--------------205DB6B97F174EA629E0DB6D--\r\n");
}

TEST_F(MessageTest, MissingFileAndTrailingSeparatorKeepTheLayout) {
  // The name rows end right after "name=" / "filename="; the part body is one empty line.
  const std::string text = ComposeMessage("", "", "", "", "", "", "", m_dir + "/gone/");
  const std::string tail =
      "Content-Type: text/plain; charset=us-ascii; name=\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "Content-Disposition: inline; filename=\r\n"
      "\r\n"
      "\r\n"
      "--------------205DB6B97F174EA629E0DB6D--\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  const std::string missing = ComposeMessage("", "", "", "", "", "", "", m_dir + "/no file.txt");
  EXPECT_NE(missing.find("; name=no file.txt\r\n"), std::string::npos);
  EXPECT_NE(missing.find("filename=no file.txt\r\n\r\n\r\n--------------205DB6B97F174EA629E0DB6D--\r\n"),
            std::string::npos);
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
  for (const auto& one : cases) EXPECT_EQ(AttachmentName(one.attachment), one.name) << one.attachment;
}

TEST_F(MessageTest, AttachmentTextReadsLinesAndAddsOneEmptyLine) {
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
  EXPECT_EQ(AttachmentText(m_dir + "/missing.txt"), "");
  EXPECT_EQ(AttachmentText(m_dir), "");  // a folder is no file to attach
}

TEST_F(MessageTest, BareFileNameIsLookedUpInTheCurrentFolder) {
  WriteFile("bare.txt", "x\n");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(m_dir);
  const std::string text = AttachmentText("bare.txt");
  std::filesystem::current_path(previous);
  EXPECT_EQ(text, "x\r\n\r\n");
}

}  // namespace
