// How a reply line of the server is judged: its code, whether more lines of the same reply
// follow, and the text that stands for a receive that failed.
#pragma once

#include <string>
#include <string_view>

namespace zemra::mail {

// Returns the first three characters of the line (all of it when shorter), stopping at a NUL.
std::string_view ReplyCode(std::string_view line);

// Returns true when the line is a three-digit code followed by "-": not the last line of its reply.
bool IsContinuationLine(std::string_view line);

// Returns the text that stands in for a reply when a receive fails: the error number in decimal
// (0 when the server closed the connection) followed by " Network error occured". It starts
// with a digit but never equals an accepted code.
std::string NetworkFailureText(int errorNumber);

}  // namespace zemra::mail
