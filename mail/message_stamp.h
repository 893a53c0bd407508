// What makes each mail its own: the Date and Message-ID header values and the name that the
// client gives itself in HELO.
#pragma once

#include <ctime>
#include <string>

namespace zemra::mail {

// The two header values a composed message carries (without their header names).
struct MessageStamp {
  std::string date;       // RFC 5322 date-time, e.g. "Mon, 21 Dec 2026 13:05:09 +0100"
  std::string messageId;  // "<" unique part "@" host name ">"
};

// Returns when as an RFC 5322 date-time in local time with its offset from UTC.
std::string MailDate(std::time_t when);

// Returns a new stamp for a message sent now: the date, and an id unique to this message with
// this host's name after the "@".
MessageStamp NewMessageStamp();

// Returns the name this host goes by in mail: its fully qualified name, else its plain name, else
// "localhost". Looked up once per process.
const std::string& MailHostName();

// Returns this host's fully qualified name, or empty when it has none. Looked up once per process.
const std::string& MailQualifiedHostName();

}  // namespace zemra::mail
