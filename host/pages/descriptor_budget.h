// How many connections the page host may hold open: the setting, held below the descriptor limit the
// process starts with, so that files, database connections and the spool always find a descriptor.
#pragma once

#include <cstdint>

namespace zemra::host::pages {

// Returns `wanted` lowered to the soft RLIMIT_NOFILE less `reserved` (half the limit when the limit is
// not above `reserved`, and at least 1). *limit gets the limit found, 0 when there is none.
uint64_t ConnectionCap(uint64_t wanted, uint64_t reserved, uint64_t* limit);

// The same for a given descriptor limit (0: none).
uint64_t ConnectionCapBelow(uint64_t descriptorLimit, uint64_t wanted, uint64_t reserved);

}  // namespace zemra::host::pages
