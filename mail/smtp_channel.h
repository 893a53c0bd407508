// Line-level talk with the SMTP server over one connection: a command line out, a whole (possibly
// multi-line) reply in, each within its own deadline and the reply within fixed size limits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/net/tcp_connection.h"

namespace zemra::mail {

// Returns true when text followed by CR LF went out completely, in one send, within timeoutSeconds
// (0: no time limit).
bool SendLine(net::TcpConnection& connection, std::string_view text, int timeoutSeconds);

// Reads one whole reply: lines marked as continued ("250-...") are read past, so nothing of it is
// left to be mistaken for the reply to the next command. Returns true with its last line in last,
// up to and including the LF (or the byte after a lone CR). Returns false with the failure text of
// NetworkFailureText in last when a receive fails, the server closes, timeoutSeconds pass before
// the reply is whole (error ETIMEDOUT), or the reply grows past kMaxReplyBytes or kMaxReplyLines
// (error EMSGSIZE). When lines is given, it receives every line of the reply as read; when error is
// given, it receives the error number of a failure.
bool ReceiveReply(net::TcpConnection& connection, int timeoutSeconds, std::string& last,
                  std::vector<std::string>* lines = nullptr, int* error = nullptr);

}  // namespace zemra::mail
