// Tests of the data text: line ends made uniform, then leading dots doubled on whole lines.
#include "mail/data_text.h"

#include <gtest/gtest.h>

namespace zemra::mail {

namespace {

TEST(DataTextTest, RepairsLineEndsThenDoublesLeadingDots) {
  const struct {
    const char* message;
    const char* data;
  } cases[] = {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},            // lone LF
      {"a\rb\r", "a\r\nb\r\n"},            // lone CR
      {"a\r\r\nb", "a\r\n\r\nb"},          // CR, then a CR LF pair
      {"a\n\r\nb", "a\r\n\r\nb"},          // LF, then a CR LF pair
      {".\r\n", "..\r\n"},                 // a single dot cannot end the data early
      {"x\r\n.\r\ny\r\n", "x\r\n..\r\ny\r\n"},
      {".lead\r\n..two\r\n", "..lead\r\n...two\r\n"},
      {"a\n.\nb", "a\r\n..\r\nb"},         // a dot after a lone LF is a line start too
      {"a\r.\rb", "a\r\n..\r\nb"},         // and after a lone CR
      {"a.b\r\n x.\r\n", "a.b\r\n x.\r\n"}, // dots inside a line stay single
  };
  for (const auto& one : cases) EXPECT_EQ(ToDataText(one.message), one.data) << one.message;
}

}  // namespace

}  // namespace zemra::mail
