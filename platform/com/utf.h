// UTF-8 <-> UTF-16 for the narrow and wide texts of the runtime.
#pragma once

#include <string>

#include "platform/com/types.h"

namespace zemra::com {

// Decodes UTF-8. A byte that does not begin a valid, shortest-form sequence becomes the code point of
// the same value (0xE9 gives U+00E9), so no input is ever lost or refused.
std::basic_string<OLECHAR> WidenUtf8(const char* text, size_t length);
inline std::basic_string<OLECHAR> WidenUtf8(const std::string& text) { return WidenUtf8(text.data(), text.size()); }

// Encodes UTF-16 as UTF-8, taking text up to its first NUL; an unpaired surrogate becomes U+FFFD.
std::string NarrowUtf16(const OLECHAR* text, size_t length);

}  // namespace zemra::com
