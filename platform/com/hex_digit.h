// The value of one hexadecimal digit, for GUID text and percent-escapes.
#pragma once

namespace zemra::com {

// Returns 0-15 for 0-9, a-f and A-F, else -1.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace zemra::com
