// The mail sender's settings (their names and defaults are in frame/settings.h). A malformed value
// falls back to the default rather than failing the mail: the script cannot see why a mail was not sent.
#include "mail/mail_settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "frame/settings.h"

namespace zemra::mail {

using zemra::frame::ReadSetting;
using zemra::frame::kSmtpCaFileSetting;
using zemra::frame::kSmtpDialogueTimeoutSetting;
using zemra::frame::kSmtpGatewaySetting;
using zemra::frame::kSmtpHeloSetting;
using zemra::frame::kSmtpPasswordFileSetting;
using zemra::frame::kSmtpPasswordSetting;
using zemra::frame::kSmtpPortSetting;
using zemra::frame::kSmtpSecuritySetting;
using zemra::frame::kSmtpTimeoutSetting;
using zemra::frame::kSmtpUserSetting;
using zemra::settings::RawSetting;

int SmtpPort() { return static_cast<int>(ReadSetting(kSmtpPortSetting)); }

int SmtpTimeoutSeconds() { return static_cast<int>(ReadSetting(kSmtpTimeoutSetting)); }

int SmtpDialogueTimeoutSeconds() { return static_cast<int>(ReadSetting(kSmtpDialogueTimeoutSetting)); }

std::string SmtpHeloName() {
  const std::string name = ReadSetting(kSmtpHeloSetting);
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return std::string();
  }
  return name;
}

SmtpSecurity SmtpSecurityMode() {
  const std::string mode = ReadSetting(kSmtpSecuritySetting);
  if (mode == "none") return SmtpSecurity::kNone;
  if (mode == "starttls") return SmtpSecurity::kStartTls;
  if (mode == "tls") return SmtpSecurity::kTls;
  return SmtpSecurity::kInvalid;
}

std::string SmtpUser() { return ReadSetting(kSmtpUserSetting); }

namespace {

// The form in which two gateway names compare: ASCII lower case, without a trailing dot.
std::string GatewayKey(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

}  // namespace

std::vector<std::string> SmtpLoginGateways() {
  std::vector<std::string> gateways;
  const std::string list = ReadSetting(kSmtpGatewaySetting);
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = std::min(list.find_first_of(", \t", at), list.size());
    if (end > at) gateways.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return gateways;
}

bool IsLoginGateway(const std::string& gateway) {
  const std::string key = GatewayKey(gateway);
  if (key.empty()) return false;
  for (const std::string& listed : SmtpLoginGateways()) {
    if (GatewayKey(listed) == key) return true;
  }
  return false;
}

bool SmtpPassword(std::string& password) {
  password.clear();
  // Set to nothing, the variable still wins: an empty password is given, and no file is read.
  if (std::optional<std::string> given = RawSetting(kSmtpPasswordSetting.name)) {
    password = *given;
    return true;
  }
  const std::string path = ReadSetting(kSmtpPasswordFileSetting);
  if (path.empty()) return true;
  // The path is UTF-8: taken as such, the file is opened by its wide name on Windows.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return false;
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return !in.bad();
}

std::string SmtpCaFile() { return ReadSetting(kSmtpCaFileSetting); }

}  // namespace zemra::mail
