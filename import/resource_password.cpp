// Initial passwords of imported resources; see resource_password.h.
#include "import/resource_password.h"

#include <optional>

#include "frame/random_source.h"
#include "frame/settings.h"

namespace zemra::importing {

using zemra::frame::ReadSecret;
using zemra::frame::SystemRandomBytes;
using zemra::frame::kResourcePasswordSetting;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;  // 62

}  // namespace

std::string RandomPassword(size_t length) {
  std::string out;
  out.reserve(length);
  unsigned char buf[64];
  while (out.size() < length) {
    SystemRandomBytes(buf, sizeof buf);
    for (unsigned char b : buf) {
      // Drop bytes of the last, incomplete round of the alphabet so every character is equally likely.
      if (b >= 256 - 256 % kAlphabetSize) continue;
      out += kAlphabet[b % kAlphabetSize];
      if (out.size() == length) break;
    }
  }
  return out;
}

std::string InitialResourcePassword() {
  if (std::optional<std::string> password = ReadSecret(kResourcePasswordSetting)) return *password;
  return RandomPassword(kRandomPasswordLength);
}

}  // namespace zemra::importing
