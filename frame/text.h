// The two text conversions every component method uses: interface (wide) text in, narrow text
// inside, new wide strings out. The narrow text is UTF-8 on both platforms (text.cpp, and
// text_windows.cpp with the platform's converters); on Windows narrow text that is not valid UTF-8
// (a client's or the system's, in the ANSI code page) is read through the ANSI code page.
#pragma once

#include <string>

#include "platform/com/types.h"

namespace zemra::frame {

// Returns the narrow copy of an interface text, cut at its first NUL; a null string gives the
// empty text; an unpaired surrogate becomes U+FFFD.
std::string ToNarrow(BSTR text);

// Returns the narrow copy of the whole interface text, a NUL inside kept as a NUL byte: for a data
// source, user or password, which is refused when it holds one; cut at the NUL it would open with
// another login than the caller gave.
std::string ToNarrowWhole(BSTR text);

// Returns a new wide string for a narrow text up to its NUL, or null when memory runs out. UTF-8 is
// decoded; on Linux a byte that is not part of a valid sequence becomes the code point of the same
// value, so text that is not UTF-8 still comes back byte for byte as U+0000..U+00FF; on Windows
// text that is not valid UTF-8 as a whole is read through the ANSI code page.
BSTR ToWideResult(const char* text);
BSTR ToWideResult(const std::string& text);

}  // namespace zemra::frame
