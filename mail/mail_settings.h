// The mail sender's settings, read from the environment on every call so that a change takes
// effect for the next mail, and its fixed limits on what a server may send back.
#pragma once

#include <cstddef>
#include <string>

// Most bytes and lines one reply of the server may hold; past them the reply counts as a network
// failure, so a server cannot make the caller's memory grow without bound.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr std::size_t kMaxReplyLines = 1000;

// Most seconds the reply to QUIT is waited for: the mail's outcome is known by then.
constexpr int kQuitReplySeconds = 2;

// Returns ZEMRA_SMTP_PORT when it holds a port number 1..65535, else 25.
int SmtpPort();

// Returns ZEMRA_SMTP_TIMEOUT in seconds when it holds a whole number >= 0, else 60: the bound of
// the connect, of each send and of each whole reply. 0 means that they wait as long as they take.
int SmtpTimeoutSeconds();

// Returns ZEMRA_SMTP_HELO, the name the client gives itself in HELO, when it is set and holds no
// blank or control character; else empty (the host's qualified name or the local address is used).
std::string SmtpHeloName();
