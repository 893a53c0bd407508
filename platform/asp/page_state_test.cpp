#include "platform/asp/page_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zemra::asp {
namespace {

// A full table makes room from the sessions that nobody came back to, so a flood of new sessions
// (from many addresses, each within its allowance) leaves the sessions in use alone.
TEST(SessionStore, AFloodOfNewSessionsEvictsItselfNotTheSessionsInUse) {
  SessionStore store(4, 20);
  std::vector<std::string> users;
  for (int i = 0; i < 2; ++i) {
    users.push_back(store.Create("192.0.2.1")->id);
    ASSERT_NE(store.Find(users.back()), nullptr);  // the user's second request
  }
  std::string firstFlood;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = store.Create("198.51.100." + std::to_string(i % 250))->id;
    if (i == 0) firstFlood = id;
  }
  EXPECT_EQ(store.Count(), 4u);
  EXPECT_EQ(store.Find(firstFlood), nullptr);
  for (const std::string& id : users) EXPECT_NE(store.Find(id), nullptr) << id;

  // With only sessions in use left, the one idle longest goes.
  SessionStore used(2, 20);
  const std::string a = used.Create()->id;
  const std::string b = used.Create()->id;
  ASSERT_NE(used.Find(b), nullptr);
  ASSERT_NE(used.Find(a), nullptr);
  ASSERT_NE(used.Find(b), nullptr);
  ASSERT_NE(used.Find(b), nullptr);
  const std::string c = used.Create()->id;
  ASSERT_NE(used.Find(c), nullptr);
  EXPECT_EQ(used.Find(a), nullptr);
  EXPECT_NE(used.Find(b), nullptr);
}

TEST(SessionStore, EachClientStartsAtMostItsAllowanceOfSessions) {
  SessionStore store(100, 20, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(store.Create("192.0.2.7"), nullptr) << i;
  EXPECT_EQ(store.Create("192.0.2.7"), nullptr);
  EXPECT_NE(store.Create("192.0.2.8"), nullptr);  // another address has its own
  // An IPv6 host owns its /64: its other addresses share one allowance, another network has its own.
  for (int i = 0; i < 3; ++i) EXPECT_NE(store.Create("2001:db8:1:2::" + std::to_string(i + 1)), nullptr) << i;
  EXPECT_EQ(store.Create("2001:db8:1:2:ffff::9"), nullptr);
  EXPECT_NE(store.Create("2001:db8:1:3::1"), nullptr);
  EXPECT_EQ(store.Count(), 8u);
}

}  // namespace
}  // namespace zemra::asp
