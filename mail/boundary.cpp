// A part "holds" the boundary when the text occurs anywhere in it, not only at the start of a
// line: that is stricter than RFC 2046 5.1.1 asks and needs no knowledge of how the part is encoded.
#include "mail/boundary.h"

#include <atomic>
#include <chrono>
#include <exception>

#include "frame/random_source.h"

namespace zemra::mail {

namespace {

constexpr std::size_t kHyphens = 12;

bool AnyPartHolds(const std::vector<std::string_view>& parts, const std::string& boundary) {
  for (const std::string_view part : parts) {
    if (part.find(boundary) != std::string_view::npos) return true;
  }
  return false;
}

// Returns 24 hexadecimal digits from the system's random source, like the layout's own.
std::string RandomDigits() {
  constexpr char kHex[] = "0123456789ABCDEF";
  unsigned char bytes[12];
  try {
    frame::SystemRandomBytes(bytes, sizeof bytes);
  } catch (const std::exception&) {
    // Composing never fails: the digits need only differ from the content, not be secret.
    static std::atomic<unsigned long long> draws{0};
    unsigned long long value = static_cast<unsigned long long>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
                               (++draws * 0x9E3779B97F4A7C15ULL);
    for (unsigned char& byte : bytes) {
      value = value * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(value >> 56);
    }
  }
  std::string digits;
  for (const unsigned char byte : bytes) {
    digits += kHex[byte >> 4];
    digits += kHex[byte & 15];
  }
  return digits;
}

}  // namespace

std::string ChooseBoundary(const std::vector<std::string_view>& parts,
                           const std::function<std::string()>& randomPart) {
  std::string boundary = kLayoutBoundary;
  while (AnyPartHolds(parts, boundary)) boundary = std::string(kHyphens, '-') + randomPart();
  return boundary;
}

std::string ChooseBoundary(const std::vector<std::string_view>& parts) { return ChooseBoundary(parts, RandomDigits); }

}  // namespace zemra::mail
