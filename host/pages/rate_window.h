// The minimum rate of a request body, measured over a sliding window: what counts is what came in the
// last few seconds, so bytes sent early buy no idle time later.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace zemra::host::pages {

class RateWindow {
 public:
  using Clock = std::chrono::steady_clock;

  // A body that starts at `start`, need not keep any rate for `grace`, and from then on must have
  // brought `minRate` bytes a second over the newest `window` (over all of its time while that is
  // shorter). `minRate` is above 0.
  RateWindow(Clock::time_point start, std::chrono::seconds grace, std::chrono::seconds window, uint64_t minRate);

  // Counts `bytes` that arrived at `when` (not before the last call's `when`).
  void Add(Clock::time_point when, uint64_t bytes);

  // Returns the first moment from the last arrival (or the grace's end) at which, if nothing more
  // arrives, the window holds less than the rate asks.
  Clock::time_point Deadline() const;

 private:
  struct Arrival {
    Clock::time_point when;
    uint64_t bytes;
  };
  // Bytes the rate asks for by `t`, `t` not before the start.
  uint64_t Needed(Clock::time_point t) const;

  Clock::time_point m_start;
  Clock::time_point m_checkFrom;  // the grace's end, or the last arrival after it
  std::chrono::microseconds m_window;
  std::chrono::microseconds m_slot;  // arrivals closer than this share one entry
  uint64_t m_minRate;
  std::deque<Arrival> m_arrivals;  // oldest first, none older than the window before the last one
};

}  // namespace zemra::host::pages
