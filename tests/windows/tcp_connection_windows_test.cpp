// The Winsock connection against a listener of the test itself: a receive that gets nothing ends at
// its deadline, bytes and the peer's close come through, and asking for TLS fails with a clear reason.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/net/tcp_connection.h"

namespace {

using zemra::net::FullyQualifiedHostName;
using zemra::net::LocalHostName;
using zemra::net::TcpConnection;

// A listening socket on 127.0.0.1 with a port of the system's choosing.
class Listener {
 public:
  Listener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname then reads
    // back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // From here the system completes connections by itself and queues them. The tests rely on
    // that: on one thread they call Connect first and Accept after it.
    listen(m_socket, 4);
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~Listener() { closesocket(m_socket); }
  int Port() const { return m_port; }
  // Blocks until a connection is queued; the caller owns the socket returned and closes it.
  SOCKET Accept() { return accept(m_socket, nullptr, nullptr); }

 private:
  SOCKET m_socket = INVALID_SOCKET;
  int m_port = 0;
};

TEST(TcpConnectionWindows, AReceiveEndsAtItsDeadline) {
  Listener listener;
  TcpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 5)) << connection.LastErrorText();
  const SOCKET peer = listener.Accept();
  ASSERT_NE(peer, INVALID_SOCKET);
  EXPECT_EQ(connection.LocalAddressLiteral(), "[127.0.0.1]");

  connection.StartDeadline(1);
  const auto start = std::chrono::steady_clock::now();
  char byte = 0;
  // The peer has sent nothing yet, so only the deadline can end this call.
  EXPECT_EQ(connection.ReceiveByte(byte), -1);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(connection.LastError(), WSAETIMEDOUT);
  // The lower bound sits a little under the one second asked for, leaving room for coarse timers;
  // the upper one only catches a receive that ignores the deadline.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(10));

  // What the peer sends arrives; its close reads as 0.
  connection.StartDeadline(5);
  send(peer, "ok", 2, 0);
  // Closes just the peer's sending half: the receives see the two bytes and then the end, while
  // the connection can still send its six bytes below.
  shutdown(peer, SD_SEND);
  ASSERT_EQ(connection.ReceiveByte(byte), 1);
  EXPECT_EQ(byte, 'o');
  ASSERT_EQ(connection.ReceiveByte(byte), 1);
  EXPECT_EQ(byte, 'k');
  EXPECT_EQ(connection.ReceiveByte(byte), 0);
  EXPECT_EQ(connection.SendAll("QUIT\r\n"), 6u);
  closesocket(peer);
}

TEST(TcpConnectionWindows, TlsIsRefusedWithItsReason) {
  Listener listener;
  TcpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 5)) << connection.LastErrorText();
  const SOCKET peer = listener.Accept();
  connection.StartDeadline(5);
  EXPECT_FALSE(connection.StartTls("localhost", ""));
  EXPECT_FALSE(connection.IsEncrypted());
  // The exact text is compared, so this test holds only for a build without TLS support.
  EXPECT_EQ(connection.LastErrorText(), "TLS handshake: TLS is not available in this build");
  closesocket(peer);
}

TEST(TcpConnectionWindows, ARefusedConnectFailsAtOnce) {
  int port = 0;
  {
    // The listener lives only in this block; once it is closed, nothing listens on the port it
    // had.
    Listener closed;
    port = closed.Port();
  }
  TcpConnection connection;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection.Connect("127.0.0.1", port, 30));
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_NE(connection.LastError(), WSAETIMEDOUT);
  // Well below the 30 seconds allowed to Connect, so a refusal noticed only at the timeout cannot
  // pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(TcpConnectionWindows, HostNamesComeFromTheSystem) {
  EXPECT_FALSE(LocalHostName().empty());
  const std::string qualified = FullyQualifiedHostName();
  // A machine without a domain may have no qualified name, so empty is accepted, but a name
  // without a dot is not.
  EXPECT_TRUE(qualified.empty() || qualified.find('.') != std::string::npos) << qualified;
}

}  // namespace
