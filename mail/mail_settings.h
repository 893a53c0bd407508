// The mail sender's settings, read from the environment on every call so that a change takes
// effect for the next mail, and its fixed limits on what a server may send back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zemra::mail {

// Most bytes and lines one reply of the server may hold; past them the reply counts as a network
// failure, so a server cannot make the caller's memory grow without bound.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr std::size_t kMaxReplyLines = 1000;

// Most seconds the reply to QUIT is waited for: the mail's outcome is known by then.
constexpr int kQuitReplySeconds = 2;

// Returns ZEMRA_SMTP_PORT when it holds a port number 1..65535, else 25.
int SmtpPort();

// Returns ZEMRA_SMTP_TIMEOUT in seconds when it holds a whole number from 0 to a year's seconds,
// else 60: the bound of the connect, of each send and of each whole reply. 0 means that they wait
// as long as they take.
int SmtpTimeoutSeconds();

// Returns ZEMRA_SMTP_DIALOGUE_TIMEOUT in seconds (0 to a year's seconds, else 120): the bound of the
// whole dialogue from the connect to the last reply, however the steps share it. 0: no such bound.
int SmtpDialogueTimeoutSeconds();

// Returns ZEMRA_SMTP_HELO, the name the client gives itself in HELO, when it is set and holds no
// blank or control character; else empty (the host's qualified name or the local address is used).
std::string SmtpHeloName();

// How the connection to the gateway is secured (ZEMRA_SMTP_SECURITY).
enum class SmtpSecurity {
  kNone,      // "none" or unset: plain SMTP, the dialogue as it always was
  kStartTls,  // "starttls": upgrade on the port given; fail when the server does not offer it
  kTls,       // "tls": TLS from the first byte
  kInvalid,   // anything else: the mail is refused rather than sent less safely than asked
};

// Returns ZEMRA_SMTP_SECURITY as a mode.
SmtpSecurity SmtpSecurityMode();

// Returns ZEMRA_SMTP_USER, the user to log in as; empty for no login.
std::string SmtpUser();

// Returns the gateways that the login is for: ZEMRA_SMTP_GATEWAY split at commas and blanks, empty
// items dropped. A gateway that a caller names gets the login only when it is one of these.
std::vector<std::string> SmtpLoginGateways();

// Returns true when gateway is written as one of the login's gateways, ASCII case folded and a
// trailing dot ignored. Names are compared as written, never resolved: "127.0.0.1" is not
// "localhost", so a caller cannot reach the login through another name for a listed host's address.
bool IsLoginGateway(const std::string& gateway);

// Reads the password into password: ZEMRA_SMTP_PASSWORD when set, else the first line of the file
// that ZEMRA_SMTP_PASSWORD_FILE names (without its line end), read on each call. Returns false
// when that file is named but cannot be read; an unset password is the empty one.
bool SmtpPassword(std::string& password);

// Returns ZEMRA_SMTP_CA_FILE, a CA bundle to trust instead of the system's; empty for the system's.
std::string SmtpCaFile();

}  // namespace zemra::mail
