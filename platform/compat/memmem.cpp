// The first occurrence of needle in haystack, as glibc's memmem answers it (an empty needle is found
// at the start); std::search with the standard library's own searcher does the work.
#include "platform/compat/memmem.h"

#include <algorithm>
#include <functional>

extern "C" void* memmem(const void* haystack, size_t haystackLength, const void* needle, size_t needleLength) {
  const auto* h = static_cast<const unsigned char*>(haystack);
  const auto* n = static_cast<const unsigned char*>(needle);
  if (needleLength == 0) return const_cast<unsigned char*>(h);
  if (needleLength > haystackLength) return nullptr;
  const auto* end = h + haystackLength;
  const auto* at = std::search(h, end, std::boyer_moore_horspool_searcher(n, n + needleLength));
  return at == end ? nullptr : const_cast<unsigned char*>(at);
}
