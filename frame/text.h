// The two text conversions every component method uses: interface (wide) text in, narrow text
// inside, new wide strings out. The narrow code page is UTF-8 on Linux (text.cpp) and the process's
// ANSI code page on Windows (text_windows.cpp), converted there with the platform's converters.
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
// decoded; a byte that is not part of a valid sequence becomes the code point of the same value, so
// text that is not UTF-8 still comes back byte for byte as U+0000..U+00FF.
BSTR ToWideResult(const char* text);
BSTR ToWideResult(const std::string& text);

}  // namespace zemra::frame
