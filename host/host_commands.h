// The commands of the `zemra` program that work on components through the class registry. Each
// takes the arguments after its name and returns the process exit status (0 for --help, 2 for a
// usage error).
#pragma once

#include <string>
#include <vector>

namespace zemra::host {

int RunRegister(const std::vector<std::string>& args);    // zemra register LIB...
int RunUnregister(const std::vector<std::string>& args);  // zemra unregister LIB...
int RunInfo(const std::vector<std::string>& args);        // zemra info [PROGID|LIB]
int RunCall(const std::vector<std::string>& args);        // zemra call [...] PROGID MEMBER [ARG...] [-- ...]

// Their usage texts, for --help and usage errors.
extern const char kRegisterUsage[];
extern const char kUnregisterUsage[];
extern const char kInfoUsage[];
extern const char kCallUsage[];

}  // namespace zemra::host
