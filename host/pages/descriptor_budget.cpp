// Reading the descriptor limit for the connection cap.
#include "host/pages/descriptor_budget.h"

#include <sys/resource.h>

#include <algorithm>

namespace zemra::host::pages {

// Holds the wanted connections below the descriptor limit: with 100 reserved, a limit of 1024
// lowers 2000 to 924, and a limit of 64 allows 32.
uint64_t ConnectionCapBelow(uint64_t descriptorLimit, uint64_t wanted, uint64_t reserved) {
  if (descriptorLimit == 0) return wanted;
  const uint64_t room = descriptorLimit > reserved ? descriptorLimit - reserved : descriptorLimit / 2;
  return std::max<uint64_t>(1, std::min(wanted, room));
}

uint64_t ConnectionCap(uint64_t wanted, uint64_t reserved, uint64_t* limit) {
  rlimit found{};
  *limit = 0;
  // A failed call and an unlimited setting both leave 0, which ConnectionCapBelow takes as no
  // limit.
  if (::getrlimit(RLIMIT_NOFILE, &found) == 0 && found.rlim_cur != RLIM_INFINITY) *limit = found.rlim_cur;
  return ConnectionCapBelow(*limit, wanted, reserved);
}

}  // namespace zemra::host::pages
