// The parameters of a MIME header value (Content-Type, Content-Disposition): "value; name=token" or
// "name="quoted string"", where a quoted string keeps its semicolons and honours backslash escapes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zemra::mime {

// Returns the header value before its first parameter: up to the first ";" outside a quoted string,
// unchanged (a blank after the colon stays).
std::string_view ValueBeforeParams(std::string_view value);

// Returns the value of the first parameter whose name equals `name` without regard to ASCII case,
// unquoted and unescaped; none when the header value has no such parameter.
std::optional<std::string> FindHeaderParam(std::string_view value, std::string_view name);

// Returns true when the two texts are equal without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace zemra::mime
