// The boundary of a multipart message: the layout's own wherever it can be, and one that no part
// holds in any case, since a reader ends a part at the first line that starts with it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zemra::mail {

// The boundary parameter of the multipart layout; its delimiter lines are "--" + this.
constexpr char kLayoutBoundary[] = "------------205DB6B97F174EA629E0DB6D";

// Returns kLayoutBoundary when no part holds it, else the layout's hyphens followed by 24 random
// hexadecimal digits, drawn again until no part holds the result.
std::string ChooseBoundary(const std::vector<std::string_view>& parts);

// The same with the 24 digits of each draw taken from randomPart (which tests can script).
std::string ChooseBoundary(const std::vector<std::string_view>& parts,
                           const std::function<std::string()>& randomPart);

}  // namespace zemra::mail
