// Tests of the subject and address fields: the forms readers expect, the lengths of their lines,
// and that a reader's unfolding and decoding give back exactly the text that went in.
#include "mail/header_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/base64_test_support.h"
#include "mail/mime_text.h"

namespace zemra::mail {

namespace {

using test::FromBase64;

// Returns the lines of a field (split at CR LF).
std::vector<std::string> Lines(const std::string& field) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = field.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(field.substr(start, end - start));
  }
  lines.push_back(field.substr(start));
  return lines;
}

// Returns the field's value as a reader sees it: the folds removed, and a run of encoded words
// (with the blanks between them) decoded. Each word's text must be whole UTF-8 on its own.
std::string ReaderValue(const std::string& field, std::size_t nameLength) {
  std::string unfolded;
  for (const std::string& line : Lines(field)) unfolded += line;
  std::string value = unfolded.substr(nameLength + 1);
  if (value.rfind(" =?", 0) != 0) return value;
  std::string decoded;
  std::size_t at = 1;
  while (at < value.size() && value.compare(at, 10, "=?UTF-8?B?") == 0) {
    const std::size_t end = value.find("?=", at + 10);
    EXPECT_NE(end, std::string::npos) << field;
    EXPECT_LE(end + 2 - at, 75u) << "encoded word too long in " << field;
    const std::string word = FromBase64(value.substr(at + 10, end - at - 10));
    EXPECT_TRUE(IsValidUtf8(word)) << "a character split across words in " << field;
    decoded += word;
    at = end + 2;
    while (at < value.size() && value[at] == ' ') ++at;
  }
  return decoded + value.substr(at);
}

void ExpectLinesWithin(const std::string& field, std::size_t limit) {
  for (const std::string& line : Lines(field)) EXPECT_LE(line.size(), limit) << field;
}

TEST(HeaderFieldTest, SubjectStaysAsItIsWhereAReaderReadsItSo) {
  EXPECT_EQ(UnstructuredField("Subject", "Weekly plan"), "Subject:Weekly plan");
  EXPECT_EQ(UnstructuredField("Subject", ""), "Subject:");
  EXPECT_EQ(UnstructuredField("Subject", " leading\tand (c) <x> \"q\""), "Subject: leading\tand (c) <x> \"q\"");
  // 78 characters in all is one line still.
  EXPECT_EQ(UnstructuredField("Subject", std::string(70, 'x')), "Subject:" + std::string(70, 'x'));
}

TEST(HeaderFieldTest, SubjectIsFoldedOrEncodedAndReadsBackWhole) {
  std::string words;
  for (int i = 0; i < 120; ++i) words += "word" + std::to_string(i) + (i % 7 == 0 ? "  " : " ");
  std::string letters;  // two-, three- and four-byte characters
  for (int i = 0; i < 40; ++i) letters += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const struct {
    const char* what;
    std::string text;
    bool encoded;
  } cases[] = {
      {"text a reader would decode", "literal =?UTF-8?B?SGk=?= here", true},
      {"long with blanks", words, false},
      {"long blanks at the end", words + "   ", false},
      {"1208 bytes without a blank", std::string(1208, 'x'), true},
      {"one word too long for a line", "short " + std::string(78, 'y') + " end", true},
      {"non-ASCII", letters, true},
      {"control character", "tab\tok but bell\x07 not", true},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.what);
    const std::string field = UnstructuredField("Subject", one.text);
    EXPECT_EQ(field.rfind(one.encoded ? "Subject: =?UTF-8?B?" : "Subject:", 0), 0u) << field;
    ExpectLinesWithin(field, one.encoded ? 76 : 78);
    for (const std::string& line : Lines(field)) {
      EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << "a blank line in " << field;
    }
    EXPECT_EQ(ReaderValue(field, 7), one.text);
  }
}

TEST(HeaderFieldTest, MailboxForms) {
  const struct {
    std::string name, address, field;
  } cases[] = {
      {"Ann Lee", "ann@example.org", "From: \"Ann Lee\" <ann@example.org>"},
      {"", "ann@example.org", "From: <ann@example.org>"},
      {"Ann \"The Boss\" \\ Lee", "a@x", "From: \"Ann \\\"The Boss\\\" \\\\ Lee\" <a@x>"},
      {"Ren\xC3\xA9" "e", "a@x", "From: =?UTF-8?B?UmVuw6ll?= <a@x>"},
      {"=?UTF-8?B?SGk=?=", "a@x", "From: =?UTF-8?B?PT9VVEYtOD9CP1NHaz0/PQ==?= <a@x>"},
      {"Ann", std::string(70, 'a') + "@x", "From: \"Ann\"\r\n <" + std::string(70, 'a') + "@x>"},
  };
  for (const auto& one : cases) EXPECT_EQ(MailboxField("From", one.name, one.address), one.field) << one.name;

  // A long ASCII name stays quoted on its line, the address on the next; past the 998 of a line,
  // and wherever a name is not ASCII, it goes as encoded words.
  EXPECT_EQ(MailboxField("From", std::string(200, 'n'), "a@x"), "From: \"" + std::string(200, 'n') + "\"\r\n <a@x>");
  for (const std::string& longName : {std::string(1000, 'n'), "M\xC3\xBCller " + std::string(100, 'n')}) {
    const std::string field = MailboxField("From", longName, "ann@example.org");
    ExpectLinesWithin(field, 76);
    EXPECT_EQ(ReaderValue(field.substr(0, field.rfind(" <")), 4), longName);
    EXPECT_EQ(field.substr(field.rfind(" <")), " <ann@example.org>");
  }
}

}  // namespace

}  // namespace zemra::mail
