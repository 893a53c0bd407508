// The mail sender's settings. A malformed value falls back to the default rather than
// failing the mail: the script cannot see why a mail was not sent.
#include "mail/mail_settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace zemra::mail {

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

namespace {

std::string Text(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

SmtpSecurity SmtpSecurityMode() {
  const std::string mode = Text("ZEMRA_SMTP_SECURITY");
  if (mode.empty() || mode == "none") return SmtpSecurity::kNone;
  if (mode == "starttls") return SmtpSecurity::kStartTls;
  if (mode == "tls") return SmtpSecurity::kTls;
  return SmtpSecurity::kInvalid;
}

std::string SmtpUser() { return Text("ZEMRA_SMTP_USER"); }

bool SmtpPassword(std::string& password) {
  password.clear();
  if (std::getenv("ZEMRA_SMTP_PASSWORD") != nullptr) {
    password = Text("ZEMRA_SMTP_PASSWORD");
    return true;
  }
  const std::string path = Text("ZEMRA_SMTP_PASSWORD_FILE");
  if (path.empty()) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return !in.bad();
}

std::string SmtpCaFile() { return Text("ZEMRA_SMTP_CA_FILE"); }

}  // namespace zemra::mail
