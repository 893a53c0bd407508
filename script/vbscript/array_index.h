// Element addressing of VBScript arrays: every dimension from 0 to its upper bound, row-major.
#pragma once

#include <vector>

#include "script/vbscript/errors.h"
#include "script/vbscript/value.h"

namespace zemra::script::vbscript {

// The element at `indexes`; throws Subscript out of range (9) for a wrong count or an index outside.
inline Value* ArrayElement(ArrayData* a, const std::vector<int32_t>& indexes) {
  if (a == nullptr || indexes.size() != a->upper.size() || indexes.empty()) Throw(kErrSubscript);
  size_t flat = 0;
  for (size_t d = 0; d < indexes.size(); ++d) {
    if (indexes[d] < 0 || indexes[d] > a->upper[d]) Throw(kErrSubscript);
    flat = flat * static_cast<size_t>(a->upper[d] + 1) + static_cast<size_t>(indexes[d]);
  }
  return &a->items[flat];
}

// Number of elements an array of these upper bounds holds; throws Out of memory past a sane size.
inline size_t ArraySize(const std::vector<int32_t>& upper) {
  size_t n = 1;
  for (int32_t u : upper) {
    if (u < -1) Throw(kErrSubscript);
    n *= static_cast<size_t>(u + 1);
    if (n > (size_t{1} << 26)) Throw(kErrOutOfMemory);
  }
  return upper.empty() ? 0 : n;
}

}  // namespace zemra::script::vbscript
