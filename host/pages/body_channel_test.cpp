// The body pipe: bytes arrive in order across the bound, the end and a broken-off body are told
// apart, and closing releases a producer that is waiting on a full pipe.
#include "host/pages/body_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace zemra::host::pages {

namespace {

std::string Drain(BodyChannel& channel, long chunk) {
  std::string out;
  std::vector<unsigned char> buffer(static_cast<size_t>(chunk));
  long n;
  while ((n = channel.Pop(buffer.data(), chunk)) > 0) out.append(buffer.begin(), buffer.begin() + n);
  EXPECT_EQ(n, 0);
  return out;
}

}  // namespace

TEST(BodyChannel, CarriesABodyLargerThanItsBoundInOrder) {
  std::string body;
  for (int i = 0; i < 20000; ++i) body.push_back(static_cast<char>(i * 7 % 251));
  // Bounds and piece sizes that do not divide each other, so the ring wraps mid-piece.
  for (size_t capacity : {7u, 4096u}) {
    BodyChannel channel(capacity);
    std::thread producer([&] {
      for (size_t at = 0; at < body.size(); at += 333) ASSERT_TRUE(channel.Push(body.data() + at, std::min<size_t>(333, body.size() - at)));
      channel.Finish(true);
    });
    EXPECT_EQ(Drain(channel, 1000), body) << capacity;
    producer.join();
  }
}

TEST(BodyChannel, BrokenBodyGivesMinusOneAfterTheBytesThatCame) {
  BodyChannel channel(16);
  ASSERT_TRUE(channel.Push("abc", 3));
  channel.Finish(false);
  unsigned char buffer[8];
  EXPECT_EQ(channel.Pop(buffer, 8), 3);
  EXPECT_EQ(channel.Pop(buffer, 8), -1);
}

TEST(BodyChannel, CloseReleasesAWaitingProducer) {
  BodyChannel channel(4);
  bool pushed = true;
  std::thread producer([&] { pushed = channel.Push("0123456789", 10); });  // blocks: the pipe holds 4
  unsigned char buffer[2];
  ASSERT_EQ(channel.Pop(buffer, 2), 2);
  channel.Close();
  producer.join();
  EXPECT_FALSE(pushed);
  EXPECT_EQ(channel.Pop(buffer, 2), -1);
}

}  // namespace zemra::host::pages
