// Text for the driver manager's narrow (ANSI) calls. The tree's narrow text is UTF-8; those calls
// read the platform's narrow code page, which is UTF-8 on Linux and the ANSI code page on Windows.
#pragma once

#include <string>

namespace zemra::odbc {

// Returns `text` in the narrow code page of the driver manager's ANSI calls. On Windows valid UTF-8
// is converted to the ANSI code page (a character it lacks becomes the converter's stand-in) and
// anything else is passed as it stands; on Linux the text is unchanged.
std::string ToDriverText(const std::string& text);

}  // namespace zemra::odbc
