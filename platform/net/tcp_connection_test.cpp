// Tests of the TCP client against real loopback listeners: both address families, buffered
// receive across refills, peer close, receive time-out, refused and unresolvable targets.
#include "platform/net/tcp_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/loopback_listener.h"

namespace zemra::net {

using zemra::test::LoopbackListener;

namespace {

// A thread that is joined however the test leaves its scope.
struct JoiningThread {
  template <typename F>
  explicit JoiningThread(F body) : thread(body) {}
  ~JoiningThread() {
    if (thread.joinable()) thread.join();
  }
  std::thread thread;
};

std::string ReceiveAll(TcpConnection& connection, int& lastResult) {
  std::string text;
  char byte;
  while ((lastResult = connection.ReceiveByte(byte)) == 1) text.push_back(byte);
  return text;
}

struct FamilyCase {
  int family;
  const char* host;
  const char* name;
};

void PrintTo(const FamilyCase& one, std::ostream* out) { *out << one.host; }

class TcpFamilyTest : public ::testing::TestWithParam<FamilyCase> {};

// The peer sends more than one buffer's worth and closes: every byte arrives in order, then
// the close is reported as 0 with no error; what the client sent reached the peer.
TEST_P(TcpFamilyTest, ExchangesBytesAndSeesClose) {
  LoopbackListener listener(GetParam().family, true);
  ASSERT_TRUE(listener.Ok());
  std::string payload;
  for (int i = 0; i < 30000; ++i) payload.push_back(static_cast<char>('a' + i % 26));
  std::string fromClient;
  JoiningThread peer([&] {
    const int socket = listener.Accept(10);
    if (socket < 0) return;
    send(socket, payload.data(), payload.size(), MSG_NOSIGNAL);
    char buffer[64];
    ssize_t count;
    while ((count = recv(socket, buffer, sizeof buffer, 0)) > 0) fromClient.append(buffer, count);
    close(socket);
  });
  TcpConnection connection;
  ASSERT_TRUE(connection.Connect(GetParam().host, listener.Port(), 5)) << connection.LastErrorText();
  EXPECT_EQ(connection.SendAll("hello\r\n"), 7u);
  std::string received;
  char byte;
  while (received.size() < payload.size() && connection.ReceiveByte(byte) == 1) received.push_back(byte);
  connection.Close();  // the peer sees end of stream and closes too
  peer.thread.join();
  EXPECT_EQ(received, payload);
  EXPECT_EQ(fromClient, "hello\r\n");
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_EQ(connection.SendAll("x"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, TcpFamilyTest,
                         ::testing::Values(FamilyCase{AF_INET, "127.0.0.1", "DottedIpv4"},
                                           FamilyCase{AF_INET, "localhost", "HostName"},
                                           FamilyCase{AF_INET6, "::1", "Ipv6"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TcpConnectionTest, PeerCloseGivesZeroAndNoError) {
  LoopbackListener listener(AF_INET, true);
  ASSERT_TRUE(listener.Ok());
  JoiningThread peer([&] {
    const int socket = listener.Accept(10);
    if (socket < 0) return;
    send(socket, "220", 3, MSG_NOSIGNAL);
    close(socket);
  });
  TcpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 0));
  int lastResult = -2;
  EXPECT_EQ(ReceiveAll(connection, lastResult), "220");
  peer.thread.join();
  EXPECT_EQ(lastResult, 0);
  EXPECT_EQ(connection.LastError(), 0);
}

TEST(TcpConnectionTest, SilentPeerTimesOutTheReceive) {
  LoopbackListener listener(AF_INET, true);
  ASSERT_TRUE(listener.Ok());
  TcpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 1));
  const int socket = listener.Accept(10);  // accepted, and never written to
  connection.StartDeadline(1);
  char byte;
  EXPECT_EQ(connection.ReceiveByte(byte), -1);
  EXPECT_EQ(connection.LastError(), ETIMEDOUT);
  if (socket >= 0) close(socket);
}

TEST(TcpConnectionTest, RefusedAndUnresolvableTargetsFail) {
  LoopbackListener bound(AF_INET, false);  // holds the port so nobody else listens on it
  ASSERT_TRUE(bound.Ok());
  TcpConnection connection;
  EXPECT_FALSE(connection.Connect("127.0.0.1", bound.Port(), 2));
  EXPECT_EQ(connection.LastError(), ECONNREFUSED);
  EXPECT_FALSE(connection.IsConnected());

  EXPECT_FALSE(connection.Connect("no-such-host.invalid", 25, 2));
  EXPECT_FALSE(connection.LastErrorText().empty());
  EXPECT_FALSE(connection.IsConnected());
}

// A peer that sends a byte every 100 ms never lets a receive wait long, yet the deadline ends
// the series of receives as a whole.
TEST(TcpConnectionTest, DeadlineBoundsATrickleOfBytes) {
  LoopbackListener listener(AF_INET, true);
  ASSERT_TRUE(listener.Ok());
  JoiningThread peer([&] {
    const int socket = listener.Accept(10);
    if (socket < 0) return;
    for (int i = 0; i < 40; ++i) {
      if (send(socket, "x", 1, MSG_NOSIGNAL) != 1) break;
      usleep(100 * 1000);
    }
    close(socket);
  });
  TcpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 5));
  connection.StartDeadline(1);
  int lastResult = -2;
  const std::string received = ReceiveAll(connection, lastResult);
  EXPECT_EQ(lastResult, -1);
  EXPECT_EQ(connection.LastError(), ETIMEDOUT);
  EXPECT_LT(received.size(), 40u);
  connection.Close();
}

// The cap ends every later deadline early, a time-limited one and one without a limit alike: the
// byte that the peer sends after the cap never counts as received.
TEST(TcpConnectionTest, CapEndsEveryLaterDeadline) {
  LoopbackListener listener(AF_INET, true);
  ASSERT_TRUE(listener.Ok());
  JoiningThread peer([&] {
    const int socket = listener.Accept(10);
    if (socket < 0) return;
    usleep(1500 * 1000);
    send(socket, "xy", 2, MSG_NOSIGNAL);
    usleep(500 * 1000);
    close(socket);
  });
  TcpConnection connection;
  connection.CapDeadlines(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 10));
  char byte;
  for (const int seconds : {10, 0}) {
    connection.StartDeadline(seconds);
    EXPECT_EQ(connection.ReceiveByte(byte), -1) << seconds;
    EXPECT_EQ(connection.LastError(), ETIMEDOUT) << seconds;
  }
  connection.Close();
}

TEST(TcpConnectionTest, LocalEndAsAddressLiteral) {
  const struct {
    int family;
    const char* host;
    const char* literal;
  } cases[] = {{AF_INET, "127.0.0.1", "[127.0.0.1]"}, {AF_INET6, "::1", "[IPv6:::1]"}};
  for (const auto& one : cases) {
    LoopbackListener listener(one.family, true);
    ASSERT_TRUE(listener.Ok());
    TcpConnection connection;
    EXPECT_EQ(connection.LocalAddressLiteral(), "");
    ASSERT_TRUE(connection.Connect(one.host, listener.Port(), 5));
    EXPECT_EQ(connection.LocalAddressLiteral(), one.literal);
  }
}

}  // namespace

}  // namespace zemra::net
