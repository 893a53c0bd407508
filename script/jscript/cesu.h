// Text between the runtime's UTF-16 and duktape's strings, which hold each UTF-16 unit as its own
// UTF-8-shaped sequence (CESU-8), so that a surrogate pair stays two units as ECMAScript wants.
#pragma once

#include <string>

#include "platform/com/types.h"

namespace zemra::script::jscript {

// Encodes every unit on its own, surrogates included.
std::string CesuFromUtf16(const OLECHAR* text, size_t length);
// Decodes duktape's bytes: 1-3 byte sequences become one unit, a 4-byte sequence a surrogate pair,
// and a byte that starts no valid sequence the unit of the same value.
std::u16string Utf16FromCesu(const char* text, size_t length);
// UTF-8 (a page's source) as duktape's bytes: 4-byte sequences become two 3-byte surrogates.
std::string CesuFromUtf8(const std::string& utf8);
// Duktape's bytes as UTF-8 for logs and output: surrogate pairs joined, lone ones as U+FFFD.
std::string Utf8FromCesu(const char* text, size_t length);

}  // namespace zemra::script::jscript
