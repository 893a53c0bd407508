// Tests of reply-line judgement: the code, the continuation mark and the failure text.
#include "mail/smtp_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace zemra::mail {

namespace {

TEST(SmtpReplyTest, CodeIsTheFirstThreeCharacters) {
  const struct {
    std::string line;
    const char* code;
  } cases[] = {
      {"250 ok\r\n", "250"},
      {"25\r\n", "25\r"},   // a two-digit reply matches no code
      {"25", "25"},
      {"", ""},
      {"2505\r\n", "250"},
      {std::string("2\0" "50\r\n", 6), "2"},
  };
  // In the last row the literal is split after the NUL, because "\050" would be read as one octal
  // escape. Its length of 6 keeps the bytes behind the NUL, and the code must still stop at "2".
  for (const auto& one : cases) EXPECT_EQ(ReplyCode(one.line), one.code) << one.line;
}

TEST(SmtpReplyTest, ContinuationNeedsThreeDigitsAndAHyphen) {
  EXPECT_TRUE(IsContinuationLine("250-first\r\n"));
  EXPECT_TRUE(IsContinuationLine("220-"));
  EXPECT_FALSE(IsContinuationLine("250 last\r\n"));
  EXPECT_FALSE(IsContinuationLine("250\r\n"));
  EXPECT_FALSE(IsContinuationLine("25-x\r\n"));
  EXPECT_FALSE(IsContinuationLine("ab1-x\r\n"));
  // A failure text must not look like a continued reply; here the second character is already no
  // digit.
  EXPECT_FALSE(IsContinuationLine("0 Network error occured"));
}

TEST(SmtpReplyTest, FailureTextStartsWithTheErrorNumber) {
  EXPECT_EQ(NetworkFailureText(0), "0 Network error occured");
  // A three-digit error number fills the whole code, "110", and differs from a continuation only
  // by the blank after it.
  EXPECT_EQ(NetworkFailureText(110), "110 Network error occured");
}

}  // namespace

}  // namespace zemra::mail
