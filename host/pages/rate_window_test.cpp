// The body's minimum rate over a sliding window: an early burst buys no idle time beyond the window,
// a steady sender never falls short, and the grace and a window longer than the body's age hold.
#include "host/pages/rate_window.h"

#include <gtest/gtest.h>

namespace zemra::host::pages {

namespace {

using Clock = RateWindow::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RateWindow, ABurstCountsOnlyWhileItIsInsideTheWindow) {
  const Clock::time_point start{};
  RateWindow window(start, seconds(20), seconds(10), 1024);
  window.Add(start + seconds(1), 1 << 20);  // a megabyte, then silence
  EXPECT_EQ(window.Deadline(), start + seconds(20));  // the burst left the window at 11 s
  RateWindow late(start, seconds(2), seconds(10), 1024);
  late.Add(start + seconds(5), 1 << 20);
  EXPECT_EQ(late.Deadline(), start + seconds(15));
}

TEST(RateWindow, ASteadySenderNeverFallsShort) {
  const Clock::time_point start{};
  RateWindow window(start, seconds(5), seconds(10), 1000);
  for (int tenth = 1; tenth <= 600; ++tenth) {
    const Clock::time_point now = start + milliseconds(100 * tenth);
    window.Add(now, 110);  // 1100 bytes a second
    EXPECT_GT(window.Deadline(), now) << tenth;
  }
  // Once it stops, the window empties below 10000 bytes within a second.
  const Clock::time_point end = start + seconds(60);
  EXPECT_GT(window.Deadline(), end);
  EXPECT_LE(window.Deadline(), end + seconds(1));
}

TEST(RateWindow, NothingIsAskedDuringTheGraceAndAYoungBodyIsHeldToItsAge) {
  const Clock::time_point start{};
  RateWindow silent(start, seconds(7), seconds(10), 1000);
  EXPECT_EQ(silent.Deadline(), start + seconds(7));
  // Younger than the window: 3000 bytes by 2 s last until the body is 3 s old.
  RateWindow young(start, seconds(1), seconds(10), 1000);
  young.Add(start + seconds(2), 3000);
  EXPECT_GT(young.Deadline(), start + seconds(3) - milliseconds(1));
  EXPECT_LE(young.Deadline(), start + seconds(3) + milliseconds(1));
}

TEST(RateWindow, KeepsAFewEntriesHoweverManyReadsThereAre) {
  const Clock::time_point start{};
  RateWindow window(start, seconds(1), seconds(10), 1);
  for (int ms = 0; ms < 100000; ++ms) window.Add(start + milliseconds(ms), 1);
  // The last 10 s hold 10000 bytes; at one byte a second they last a long time yet.
  EXPECT_GT(window.Deadline(), start + seconds(100));
}

}  // namespace

}  // namespace zemra::host::pages
