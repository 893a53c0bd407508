// Turns a composed message into the bytes that go out after DATA: line ends made uniform,
// then every line that starts with "." doubled so that no line of the text ends the data.
#pragma once

#include <string>
#include <string_view>

namespace zemra::mail {

// Returns message with every lone CR and every lone LF turned into CR LF, and with one more "."
// in front of each line that begins with "." (a line begins at the start and after each LF).
std::string ToDataText(std::string_view message);

}  // namespace zemra::mail
