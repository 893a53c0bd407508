// Secrets never reach a caller's error information.
#include "frame/error_info.h"

#include <gtest/gtest.h>

#include <string>

namespace zemra::frame {

TEST(MaskSecrets, ReplacesEveryOccurrenceOfEverySecret) {
  const std::string pwd = "s3cret", other = "*", empty;
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"login s3cret refused", "login **** refused"},
      {"s3crets3cret and s3cret", "**** and ****"},
      {"no secret here", "no secret here"},
      {"a * b", "a **** b"},
      {"s3cret*", "****"},  // one secret's mask is not masked again by another
  };
  for (const auto& c : cases) EXPECT_EQ(c.masked, MaskSecrets(c.text, {&pwd, &other, &empty, nullptr})) << c.text;
}

}  // namespace zemra::frame
