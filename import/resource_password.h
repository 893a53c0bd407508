// The initial password of resources the import creates. An installation sets it in
// ZEMRA_RESOURCE_PASSWORD; without it every new resource gets a password of its own drawn from the
// system's random source, so no imported account opens with a password anyone could guess.
#pragma once

#include <string>

namespace zemra::importing {

// Length of a drawn password.
constexpr size_t kRandomPasswordLength = 20;

// The setting's value when it is set and not empty; otherwise a new random password of
// kRandomPasswordLength letters and digits. Throws std::runtime_error if the random source fails.
std::string InitialResourcePassword();

// A random password of length letters and digits from the system's random source.
std::string RandomPassword(size_t length);

}  // namespace zemra::importing
