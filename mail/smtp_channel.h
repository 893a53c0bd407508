// Line-level talk with the SMTP server over one connection: a command line out, a reply line
// or a whole (possibly multi-line) reply in.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/tcp_connection.h"

// Returns true when text followed by CR LF went out completely, in one send.
bool SendLine(TcpConnection& connection, std::string_view text);

// Returns one line up to and including its LF (or up to the byte after a lone CR), or the
// failure text of NetworkFailureText when the receive fails or the server closes first.
std::string ReceiveLine(TcpConnection& connection);

// Returns the last line of one reply: lines marked as continued ("250-...") are read past, so
// nothing of this reply is left to be mistaken for the reply to the next command.
std::string ReceiveReply(TcpConnection& connection);
