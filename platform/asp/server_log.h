// The web server's log: standard error, one whole line per entry, so that the lines of requests
// served at once never run into each other.
#pragma once

#include <string>

namespace zemra::asp {

// Writes `line` and a line break to standard error in one write (lines up to the pipe size stay
// whole between processes and threads alike).
void WriteServerLog(const std::string& line);

}  // namespace zemra::asp
