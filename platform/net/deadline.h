// What is left of a connection's deadline, in the milliseconds that poll() and select() wait for.
#pragma once

#include <chrono>

namespace zemra::net {

// Returns milliseconds left until deadline (-1: no deadline), 0 when it has passed. Rounded up, so
// that a deadline a fraction of a millisecond away still waits instead of spinning.
inline long long MillisecondsLeft(bool hasDeadline, std::chrono::steady_clock::time_point deadline) {
  if (!hasDeadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : left.count() + 1;
}

}  // namespace zemra::net
