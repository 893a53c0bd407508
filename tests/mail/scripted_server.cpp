// The scripted SMTP peer. After its script it keeps reading until the client closes, so that
// Received() shows exactly what the client sent, including anything it should not have.
#include "tests/mail/scripted_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Bounds every accept and receive of the peer; far above what any test needs.
constexpr int kWaitSeconds = 15;

// Reads more bytes into received; returns false at end of stream, failure or time-out.
bool ReadMore(int socket, std::string& received) {
  char buffer[4096];
  const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
  if (count <= 0) return false;
  received.append(buffer, static_cast<std::size_t>(count));
  return true;
}

// Reads until marker occurs at or after from; returns false when the stream ends first.
bool ReadUntil(int socket, std::string& received, std::size_t& from, const std::string& marker) {
  for (;;) {
    const std::size_t at = received.find(marker, from);
    if (at != std::string::npos) {
      from = at + marker.size();
      return true;
    }
    if (!ReadMore(socket, received)) return false;
  }
}

}  // namespace

std::vector<ServerStep> DialogueScript(const std::string& greeting, const std::vector<std::string>& replies) {
  std::vector<ServerStep> script{{ServerStep::kSend, greeting}};
  bool dataNext = false;
  for (const std::string& reply : replies) {
    script.push_back({dataNext ? ServerStep::kReadData : ServerStep::kReadLine, ""});
    script.push_back({ServerStep::kSend, reply});
    dataNext = reply.compare(0, 3, "354") == 0;
  }
  script.push_back({ServerStep::kReadLine, ""});  // QUIT
  script.push_back({ServerStep::kSend, "221 bye\r\n"});
  return script;
}

ScriptedServer::ScriptedServer(std::vector<ServerStep> script, bool ipv6)
    : m_script(std::move(script)), m_listener(ipv6 ? AF_INET6 : AF_INET) {
  if (m_listener.Ok()) m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  if (m_thread.joinable()) m_thread.join();
}

const std::string& ScriptedServer::Received() {
  if (m_thread.joinable()) m_thread.join();
  return m_received;
}

void ScriptedServer::Serve() {
  const int socket = m_listener.Accept(kWaitSeconds);
  if (socket < 0) return;
  std::size_t consumed = 0;
  bool open = true;
  for (const ServerStep& step : m_script) {
    if (!open) break;
    switch (step.kind) {
      case ServerStep::kSend:
        open = send(socket, step.text.data(), step.text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(step.text.size());
        break;
      case ServerStep::kReadLine:
        open = ReadUntil(socket, m_received, consumed, "\n");
        break;
      case ServerStep::kReadData:
        open = ReadUntil(socket, m_received, consumed, "\r\n.\r\n");
        break;
      case ServerStep::kPause:
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.text)));
        break;
      case ServerStep::kClose:
        open = false;
        break;
      case ServerStep::kTrickle:
        for (const char byte : step.text) {
          open = send(socket, &byte, 1, MSG_NOSIGNAL) == 1;
          if (!open) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        break;
      case ServerStep::kFlood:
        for (std::size_t sent = 0; open && sent < (16u << 20); sent += step.text.size()) {
          open = send(socket, step.text.data(), step.text.size(), MSG_NOSIGNAL) ==
                 static_cast<ssize_t>(step.text.size());
        }
        break;
    }
  }
  // Whatever the client still sends is recorded, up to its close (or the bound above).
  while (open && ReadMore(socket, m_received)) {
  }
  close(socket);
}
