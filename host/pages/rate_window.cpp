// The window keeps the arrivals of its last stretch in up to about 128 entries, so a connection costs
// a few kilobytes at most however it sends.
#include "host/pages/rate_window.h"

#include <algorithm>

namespace zemra::host::pages {

RateWindow::RateWindow(Clock::time_point start, std::chrono::seconds grace, std::chrono::seconds window,
                       uint64_t minRate)
    : m_start(start), m_checkFrom(start + grace), m_window(window), m_slot(m_window / 128), m_minRate(minRate) {}

void RateWindow::Add(Clock::time_point when, uint64_t bytes) {
  m_checkFrom = std::max(m_checkFrom, when);
  if (!m_arrivals.empty() && when - m_arrivals.back().when < m_slot) {
    m_arrivals.back().bytes += bytes;
  } else {
    m_arrivals.push_back({when, bytes});
  }
  while (m_arrivals.front().when <= when - m_window) m_arrivals.pop_front();
}

uint64_t RateWindow::Needed(Clock::time_point t) const {
  const auto elapsed = std::min(std::chrono::duration_cast<std::chrono::microseconds>(t - m_start), m_window);
  return m_minRate * static_cast<uint64_t>(std::max<int64_t>(0, elapsed.count())) / 1000000;
}

RateWindow::Clock::time_point RateWindow::Deadline() const {
  uint64_t inWindow = 0;
  for (const Arrival& a : m_arrivals) inWindow += a.bytes;
  size_t first = 0;  // the oldest arrival still inside the window ending at t
  for (Clock::time_point t = m_checkFrom;;) {
    while (first < m_arrivals.size() && m_arrivals[first].when <= t - m_window) inWindow -= m_arrivals[first++].bytes;
    if (inWindow < Needed(t)) return t;
    // Until the oldest arrival leaves, the window's bytes stay as they are; the need still grows
    // while the body is younger than the window.
    const Clock::time_point leaves =
        first < m_arrivals.size() ? m_arrivals[first].when + m_window : Clock::time_point::max();
    const auto shortBy = std::chrono::microseconds(((inWindow + 1) * 1000000 + m_minRate - 1) / m_minRate);
    const Clock::time_point crossing = m_start + shortBy;
    if ((shortBy <= m_window && crossing < leaves) || leaves == Clock::time_point::max()) return std::max(crossing, t);
    t = leaves;
  }
}

}  // namespace zemra::host::pages
