// Decoding for the mail tests: what a reader does with a base64 text, written apart from the
// encoder that it checks.
#pragma once

#include <string>

namespace zemra::mail::test {

// Returns the bytes of a base64 text; line ends are skipped and "=" ends the data.
inline std::string FromBase64(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    if (c == '\r' || c == '\n') continue;
    value = (value << 6) | static_cast<unsigned>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace zemra::mail::test
