// The multipart delimiter of a request: "--" and the boundary parameter of its Content-Type.
#pragma once

#include <string>
#include <string_view>

namespace zemra::mime {

// Returns "--" and the boundary (found by name, without regard to case, quoted or not), or an empty
// text, which the scan reads as "no parts", when the Content-Type names no boundary or an empty one.
std::string BuildDelimiter(std::string_view contentType);

}  // namespace zemra::mime
