// Tests of the mail encodings against hand-checked values, and of the checks that choose them.
#include "mail/mime_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zemra::mail {

namespace {

// The rows and calls below sit on both sides of each limit, since these checks alone decide
// whether a text needs an encoding.
TEST(MimeTextTest, ChecksThatChooseAnEncoding) {
  EXPECT_TRUE(IsAscii("plain text\r\n"));
  EXPECT_FALSE(IsAscii("caf\xC3\xA9"));
  const struct {
    std::string text;
    bool valid;
  } utf8[] = {
      {"", true},          {"caf\xC3\xA9", true},        {"\xE2\x82\xAC", true},   {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},     {"\xC0\xAF", false},          {"\xED\xA0\x80", false},  {"\xF4\x90\x80\x80", false},
      {"\xFF", false},     {"%PDF-1.4\n\xE2\xE3\xCF\xD3", false},
  };
  // The false rows cover a sequence cut short (C3), an overlong form (C0 AF), a surrogate (ED A0
  // 80), a value past U+10FFFF (F4 90 80 80), a byte that UTF-8 never uses (FF), and a lead byte
  // followed by another lead byte (E2 E3).
  for (const auto& one : utf8) EXPECT_EQ(IsValidUtf8(one.text), one.valid) << one.text;
  // The explicit length keeps the NUL in the text; a plain literal would end at "a".
  EXPECT_FALSE(IsTextContent(std::string("a\0b", 3)));
  EXPECT_TRUE(IsTextContent("line\r\n\tind\xC3\xA9nt\r\n"));
  // Both lines hold exactly 998 bytes, so this also proves that the CR LF is not counted.
  EXPECT_FALSE(HasOverlongLine(std::string(998, 'a') + "\r\n" + std::string(998, 'b')));
  // The last line counts even without a line end.
  EXPECT_TRUE(HasOverlongLine("x\n" + std::string(999, 'a')));
}

TEST(MimeTextTest, QuotedPrintable) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"plain line", "plain line"},
      {"caf\xC3\xA9 = ok", "caf=C3=A9 =3D ok"},
      {"a\nb\rc\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
      {"trailing \r\ntab\t", "trailing=20\r\ntab=09"},
      {".\r\n.x", "=2E\r\n=2Ex"},
      {std::string(80, 'a'), std::string(75, 'a') + "=\r\n" + std::string(5, 'a')},
      // An escape is never split by a soft break.
      {std::string(74, 'a') + "\xC3\xA9", std::string(74, 'a') + "=\r\n=C3=A9"},
      {std::string(73, 'a') + "\xC3", std::string(73, 'a') + "=C3"},
  };
  // A soft break's "=" counts toward the 76 characters: 80 letters give 75 and "=", then 5.
  for (const auto& one : cases) EXPECT_EQ(QuotedPrintable(one.text), one.encoded) << one.text;
}

TEST(MimeTextTest, Base64InLinesOf76) {
  EXPECT_EQ(Base64Lines(""), "");
  EXPECT_EQ(Base64Lines("M"), "TQ==\r\n");
  EXPECT_EQ(Base64Lines("Ma"), "TWE=\r\n");
  EXPECT_EQ(Base64Lines(std::string("\0\xFF\r\n", 4)), "AP8NCg==\r\n");
  // 57 bytes fill one line (57 / 3 * 4 = 76), so the 58th starts a second line at offset 78, after
  // the CR LF.
  const std::string lines = Base64Lines(std::string(58, 'x'));
  EXPECT_EQ(lines.find("\r\n"), 76u);
  EXPECT_EQ(lines.substr(78), "eA==\r\n");
}

TEST(MimeTextTest, HeaderEncodings) {
  EXPECT_EQ(EncodedWords("Caf\xC3\xA9"), "=?UTF-8?B?Q2Fmw6k=?=");
  // 30 two-byte letters: 45 bytes fit one word, so the 23rd letter starts the next.
  std::string letters;
  for (int i = 0; i < 30; ++i) letters += "\xC3\xA9";
  const std::string words = EncodedWords(letters);
  const std::size_t fold = words.find("\r\n ");
  // Stops the test here when there is no fold, because the offsets below are built on it.
  ASSERT_NE(fold, std::string::npos);
  EXPECT_LE(fold, 75u);
  EXPECT_EQ(words.find("\r\n ", fold + 1), std::string::npos);
  // 22 letters are 44 bytes, or 60 base64 characters; with the 12 of the frame the word has 72.
  EXPECT_EQ(words.substr(0, fold), "=?UTF-8?B?" + std::string("w6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6k=") + "?=");
  EXPECT_EQ(QuotedString("my \"notes\\x\".txt"), "\"my \\\"notes\\\\x\\\".txt\"");
  EXPECT_EQ(ExtendedParameterValue("r\xC3\xA9sum\xC3\xA9 1.pdf"), "UTF-8''r%C3%A9sum%C3%A9%201.pdf");
}

}  // namespace

}  // namespace zemra::mail
