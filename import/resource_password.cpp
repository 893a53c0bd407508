// Initial passwords of imported resources; see resource_password.h.
#include "import/resource_password.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;  // 62

// Fills buf with random bytes; falls back to /dev/urandom where getrandom is missing.
void RandomBytes(unsigned char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = getrandom(buf + done, size - done, 0);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (done == size) return;
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  urandom.read(reinterpret_cast<char*>(buf + done), static_cast<std::streamsize>(size - done));
  if (!urandom) throw std::runtime_error("no random source");
}

}  // namespace

std::string RandomPassword(size_t length) {
  std::string out;
  out.reserve(length);
  unsigned char buf[64];
  while (out.size() < length) {
    RandomBytes(buf, sizeof buf);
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
  const char* setting = std::getenv(kResourcePasswordSetting);
  if (setting != nullptr && *setting != '\0') return setting;
  return RandomPassword(kRandomPasswordLength);
}
