// An SMTP peer that follows a script instead of the protocol, for replies that a real server
// will not give: odd codes, multi-line replies, closed connections, silence.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_listener.h"

// One step of the peer's script.
struct ServerStep {
  enum Kind {
    kSend,      // send text as it is
    kReadLine,  // read up to and including the next LF
    kReadData,  // read up to and including the CR LF "." CR LF that ends the message data
    kPause,     // let the client run ahead (text holds milliseconds) so two sends arrive apart
    kClose,     // close the connection at once
    kTrickle,   // send text one byte every 200 ms, until it is all out or the client has gone
    kFlood,     // send text over and over until the client stops reading (16 MiB at most)
  };
  Kind kind;
  std::string text;
};

// Returns the script of a server that greets, answers each command with the next reply, reads
// the message data after a reply that begins with "354", and answers one more line (QUIT) with 221.
std::vector<ServerStep> DialogueScript(const std::string& greeting, const std::vector<std::string>& replies);

// Serves one connection on a free loopback port (127.0.0.1, or ::1 for ipv6) on its own thread.
// Every wait is bounded, so a client that misbehaves cannot hang a test.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<ServerStep> script, bool ipv6 = false);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Returns whether the listening socket is up.
  bool Ok() const { return m_listener.Ok(); }
  // Returns the port that the server listens on.
  int Port() const { return m_listener.Port(); }
  // Waits until the script has run and the client has closed; returns every byte it sent.
  const std::string& Received();

 private:
  void Serve();

  std::vector<ServerStep> m_script;
  zemra::test::LoopbackListener m_listener;
  std::string m_received;
  std::thread m_thread;
};
