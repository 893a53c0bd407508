// Byte searches of the multipart scan: the first byte of a match is compared exactly, the rest without
// regard to the case of ASCII letters, and the leftmost match wins. Two forms with the same answers:
// a plain one that states the rule, and a prepared one fast enough for bodies of many megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zemra::upload {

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

  // The filters the search can run on, widest first; Find takes the widest the processor has.
  enum class Filter { kAvx2, kSse2, kScalar };
  // Returns what Find returns, through the given filter (one the processor lacks falls back to the
  // next narrower). For the fuzz target, which holds every filter to the plain rule.
  const unsigned char* FindWith(Filter filter, const unsigned char* start, size_t length) const;
  // True when the processor runs the AVX2 filter.
  static bool HasAvx2();

 private:
  const unsigned char* FindFiltered(Filter filter, const unsigned char* start, size_t length) const;
  // The AVX2 filter over [start, start + lastCount) candidate positions: a match, or nullptr with
  // *done positions examined (fewer than lastCount when the rest is left to the caller). Sets
  // *linear when the confirmation budget ran out: the caller goes linear from *done.
  const unsigned char* FilterAvx2(const unsigned char* start, size_t lastCount, size_t* done,
                                  size_t* work, bool* linear) const;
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

}  // namespace zemra::upload
