// The worker slots: new requests run while slots are free, then wait in a line of bounded length,
// then are refused; closing turns the line away.
#include "host/pages/worker_slots.h"

#include <gtest/gtest.h>

#include <thread>

namespace zemra::host::pages {

namespace {

using Entry = WorkerSlots::Entry;

TEST(WorkerSlots, NewRequestsRunThenWaitInLineThenAreRefused) {
  WorkerSlots slots(2, 1);
  EXPECT_EQ(slots.Enter(), Entry::kRunning);
  EXPECT_EQ(slots.Enter(), Entry::kRunning);
  EXPECT_EQ(slots.Enter(), Entry::kInLine);
  EXPECT_EQ(slots.Enter(), Entry::kRefused);
  std::thread waiter([&] { EXPECT_TRUE(slots.AwaitTurn()); });
  slots.Release();
  waiter.join();
  EXPECT_EQ(slots.Enter(), Entry::kInLine);  // the line is free again
  std::thread closed([&] { EXPECT_FALSE(slots.AwaitTurn()); });
  slots.Close();
  closed.join();
  EXPECT_EQ(slots.Enter(), Entry::kRefused);
}

}  // namespace

}  // namespace zemra::host::pages
