// Tests of the mail's numeric settings: defaults, accepted values and malformed values.
#include "mail/mail_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace zemra::mail {

namespace {

TEST(MailSettingsTest, ValuesAndFallbacks) {
  unsetenv("ZEMRA_SMTP_PORT");
  unsetenv("ZEMRA_SMTP_TIMEOUT");
  unsetenv("ZEMRA_SMTP_DIALOGUE_TIMEOUT");
  EXPECT_EQ(SmtpPort(), 25);
  EXPECT_EQ(SmtpTimeoutSeconds(), 60);
  // Unset, the whole dialogue still has a bound.
  EXPECT_EQ(SmtpDialogueTimeoutSeconds(), 120);

  const struct {
    const char* value;
    int port;
    int timeout;
  } cases[] = {
      {"2525", 2525, 2525}, {"0", 25, 0},     {"65535", 65535, 65535}, {"65536", 25, 65536},
      {"-1", 25, 60},       {"12x", 25, 60},  {"", 25, 60},            {"99999999999999999999", 25, 60},
  };
  for (const auto& one : cases) {
    setenv("ZEMRA_SMTP_PORT", one.value, 1);
    setenv("ZEMRA_SMTP_TIMEOUT", one.value, 1);
    EXPECT_EQ(SmtpPort(), one.port) << one.value;
    EXPECT_EQ(SmtpTimeoutSeconds(), one.timeout) << one.value;
  }
  unsetenv("ZEMRA_SMTP_PORT");
  unsetenv("ZEMRA_SMTP_TIMEOUT");
}

}  // namespace

}  // namespace zemra::mail
