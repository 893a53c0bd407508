// Byte searches of the multipart scan: the first byte of a match is compared exactly, the rest without
// regard to the case of ASCII letters, and the leftmost match wins. Two forms with the same answers:
// a plain one that states the rule, and a prepared one fast enough for bodies of many megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Returns the first position in [start, start + length) where `pattern` occurs under the rule above,
// or nullptr when there is none (an empty pattern never matches).
const unsigned char* FindBytesNoCase(const unsigned char* start, size_t length, std::string_view pattern);

// One pattern prepared for repeated searches; Find gives exactly what FindBytesNoCase gives.
class BytePatternFinder {
 public:
  explicit BytePatternFinder(std::string pattern);
  // Returns the first match in [start, start + length), or nullptr.
  const unsigned char* Find(const unsigned char* start, size_t length) const;
  // Returns the pattern's length in bytes.
  size_t Size() const { return m_pattern.size(); }

 private:
  const unsigned char* FindFiltered(const unsigned char* start, size_t length) const;
  // Linear-time search (Knuth-Morris-Pratt over folded bytes) for inputs that defeat the filter.
  const unsigned char* FindLinear(const unsigned char* start, size_t length) const;
  // True when the bytes at p match the pattern from its second byte on, letters in either case;
  // adds the number of bytes compared to *work.
  bool TailMatches(const unsigned char* p, size_t* work) const;

  std::string m_pattern;
  std::string m_folded;      // the pattern with ASCII letters in lower case
  bool m_hasLetters = false;  // any letter after the first byte: memmem would be too strict
  std::vector<size_t> m_border;  // KMP: longest proper border of each folded prefix
};
