// Byte searches of the multipart scan. The prepared search filters candidates on the pattern's first
// and last byte, 64 positions at a time with AVX2 where the processor has it (chosen at run time),
// else 16 at a time with SSE2, and confirms each survivor; patterns without letters go to the C
// library's memmem, whose answer is then the same. Boundary and body both come from the client,
// so when confirmations cost more than a few passes over the region the search turns linear (KMP).
#include "upload/find_bytes.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEMRA_FIND_AVX2 1
#endif

namespace zemra::upload {

// Confirmation bytes allowed up front before the linear fallback may start; the fuzz build lowers it
// so that small inputs reach the fallback too.
#ifndef ZEMRA_FIND_SLACK
#define ZEMRA_FIND_SLACK 4096
#endif

namespace {

constexpr size_t kConfirmationSlack = ZEMRA_FIND_SLACK;

inline unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool IsLetter(unsigned char c) { return Fold(c) >= 'a' && Fold(c) <= 'z'; }

}  // namespace

const unsigned char* FindBytesNoCase(const unsigned char* start, size_t length, std::string_view pattern) {
  const size_t k = pattern.size();
  if (k == 0 || start == nullptr) return nullptr;
  const unsigned char first = static_cast<unsigned char>(pattern[0]);
  const unsigned char* end = start + length;
  const unsigned char* p = start;
  while (p < end) {
    p = static_cast<const unsigned char*>(std::memchr(p, first, static_cast<size_t>(end - p)));
    if (p == nullptr || static_cast<size_t>(end - p) < k) return nullptr;
    size_t i = 1;
    while (i < k && Fold(p[i]) == Fold(static_cast<unsigned char>(pattern[i]))) ++i;
    if (i == k) return p;
    ++p;
  }
  return nullptr;
}

BytePatternFinder::BytePatternFinder(std::string pattern) : m_pattern(std::move(pattern)) {
  m_folded = m_pattern;
  for (size_t i = 0; i < m_folded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(m_folded[i]);
    m_folded[i] = static_cast<char>(Fold(c));
    if (i > 0 && IsLetter(c)) m_hasLetters = true;
  }
  if (!m_hasLetters) return;
  m_border.assign(m_folded.size(), 0);
  for (size_t i = 1, k = 0; i < m_folded.size(); ++i) {
    while (k > 0 && m_folded[i] != m_folded[k]) k = m_border[k - 1];
    if (m_folded[i] == m_folded[k]) ++k;
    m_border[i] = k;
  }
}

bool BytePatternFinder::TailMatches(const unsigned char* p, size_t* work) const {
  const unsigned char* want = reinterpret_cast<const unsigned char*>(m_folded.data());
  for (size_t i = 1; i < m_folded.size(); ++i) {
    if (Fold(p[i]) != want[i]) {
      *work += i;
      return false;
    }
  }
  return true;
}

const unsigned char* BytePatternFinder::FindLinear(const unsigned char* start, size_t length) const {
  // Every folded occurrence is visited left to right; the first whose first byte is exact wins.
  const size_t k = m_folded.size();
  const unsigned char first = static_cast<unsigned char>(m_pattern[0]);
  size_t matched = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(Fold(start[i]));
    while (matched > 0 && (matched == k || m_folded[matched] != c)) matched = m_border[matched - 1];
    if (m_folded[matched] == c) ++matched;
    if (matched == k && start[i + 1 - k] == first) return start + i + 1 - k;
  }
  return nullptr;
}

namespace {

// Confirmation bytes allowed for the distance covered so far; beyond that the rest goes linear, which
// keeps a whole scan linear in the body whatever boundary and body a client sends.
inline bool OverBudget(size_t work, size_t covered) { return work > 4 * covered + kConfirmationSlack; }

}  // namespace

bool BytePatternFinder::HasAvx2() {
#if defined(ZEMRA_FIND_AVX2)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

const unsigned char* BytePatternFinder::Find(const unsigned char* start, size_t length) const {
  return FindWith(Filter::kAvx2, start, length);
}

const unsigned char* BytePatternFinder::FindWith(Filter filter, const unsigned char* start,
                                                 size_t length) const {
  const size_t k = m_pattern.size();
  if (k == 0 || start == nullptr || length < k) return nullptr;
  if (!m_hasLetters) {
    // Exact and letter-blind comparison agree here, so the library's search gives the same answer.
    return static_cast<const unsigned char*>(memmem(start, length, m_pattern.data(), k));
  }
  if (filter == Filter::kAvx2 && !HasAvx2()) filter = Filter::kSse2;
  return FindFiltered(filter, start, length);
}

#if defined(ZEMRA_FIND_AVX2)
__attribute__((target("avx2"))) const unsigned char* BytePatternFinder::FilterAvx2(
    const unsigned char* start, size_t lastCount, size_t* done, size_t* work, bool* linear) const {
  // As the SSE2 filter below, on two 32-byte blocks per step; a step without candidates costs two
  // pairs of loads and compares and one test.
  const size_t k = m_pattern.size();
  const unsigned char last = static_cast<unsigned char>(m_folded[k - 1]);
  const __m256i firstVec = _mm256_set1_epi8(static_cast<char>(m_pattern[0]));
  const __m256i lastVec = _mm256_set1_epi8(static_cast<char>(last));
  const __m256i caseBit = _mm256_set1_epi8((last >= 'a' && last <= 'z') ? 0x20 : 0);
  size_t i = 0;
  for (; i + 64 <= lastCount; i += 64) {
    const unsigned char* p = start + i;
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 1));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + k - 1));
    const __m256i hit0 = _mm256_and_si256(_mm256_cmpeq_epi8(a0, firstVec),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(b0, caseBit), lastVec));
    const __m256i hit1 = _mm256_and_si256(_mm256_cmpeq_epi8(a1, firstVec),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(b1, caseBit), lastVec));
    if (_mm256_testz_si256(_mm256_or_si256(hit0, hit1), _mm256_or_si256(hit0, hit1))) continue;
    uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(hit0)) |
                    (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit1))) << 32);
    while (mask != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
      if (TailMatches(p + bit, work)) {
        *done = i + bit;
        return p + bit;
      }
      mask &= mask - 1;
    }
    // Confirmations are the only work that grows; the budget is looked at only after them.
    if (OverBudget(*work, i + 64)) {
      *done = i + 64;
      *linear = true;
      return nullptr;
    }
  }
  *done = i;
  return nullptr;
}
#else
const unsigned char* BytePatternFinder::FilterAvx2(const unsigned char*, size_t, size_t* done,
                                                   size_t*, bool*) const {
  *done = 0;
  return nullptr;
}
#endif

const unsigned char* BytePatternFinder::FindFiltered(Filter filter, const unsigned char* start,
                                                     size_t length) const {
  const size_t k = m_pattern.size();
  const unsigned char first = static_cast<unsigned char>(m_pattern[0]);
  const size_t lastCount = length - k + 1;  // number of positions a match can start at
  auto overBudget = OverBudget;
  size_t work = 0;
  size_t i = 0;
  if (filter == Filter::kAvx2) {
    bool linear = false;
    const unsigned char* hit = FilterAvx2(start, lastCount, &i, &work, &linear);
    if (hit != nullptr) return hit;
    if (linear) return FindLinear(start + i, length - i);
  }
#if defined(__SSE2__)
  if (filter != Filter::kScalar) {
    const unsigned char last = static_cast<unsigned char>(m_folded[k - 1]);
    // A byte b matches a folded letter l when (b | 0x20) == l; for other bytes only b == l does. The
    // filter may pass a few non-letters ('@' for '`'), which the confirmation rejects.
    const bool lastIsLetter = last >= 'a' && last <= 'z';
    const __m128i firstVec = _mm_set1_epi8(static_cast<char>(first));
    const __m128i lastVec = _mm_set1_epi8(static_cast<char>(last));
    const __m128i caseBit = _mm_set1_epi8(lastIsLetter ? 0x20 : 0);
    for (; i + 16 <= lastCount; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + i + k - 1));
      const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(a, firstVec),
                                        _mm_cmpeq_epi8(_mm_or_si128(b, caseBit), lastVec));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      while (mask != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
        if (TailMatches(start + i + bit, &work)) return start + i + bit;
        mask &= mask - 1;
      }
      if (overBudget(work, i + 16)) return FindLinear(start + i + 16, length - i - 16);
    }
  }
#endif
  for (; i < lastCount; ++i) {
    if (start[i] == first && TailMatches(start + i, &work)) return start + i;
    if (overBudget(work, i + 1)) return FindLinear(start + i + 1, length - i - 1);
  }
  return nullptr;
}

}  // namespace zemra::upload
