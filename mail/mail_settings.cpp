// The mail sender's settings. A malformed value falls back to the default rather than
// failing the mail: the script cannot see why a mail was not sent.
#include "mail/mail_settings.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr int kDefaultPort = 25;
constexpr int kDefaultTimeoutSeconds = 60;

// Returns the variable as a number in [low, high], or fallback when unset or not such a number.
long ReadNumber(const char* name, long low, long high, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return fallback;
  return value;
}

}  // namespace

int SmtpPort() { return static_cast<int>(ReadNumber("ZEMRA_SMTP_PORT", 1, 65535, kDefaultPort)); }

int SmtpTimeoutSeconds() {
  // Capped so the value still fits the socket option's seconds field everywhere.
  return static_cast<int>(ReadNumber("ZEMRA_SMTP_TIMEOUT", 0, 86400 * 365, kDefaultTimeoutSeconds));
}

std::string SmtpHeloName() {
  const char* text = std::getenv("ZEMRA_SMTP_HELO");
  if (text == nullptr) return std::string();
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte <= 0x20 || byte == 0x7F) return std::string();
  }
  return text;
}
