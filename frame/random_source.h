// The system's random source: getrandom (or /dev/urandom) on Linux, BCryptGenRandom on Windows.
#pragma once

#include <cstddef>

namespace zemra::frame {

// Fills buf with size bytes from the system's random source; throws std::runtime_error when the
// source cannot give them.
void SystemRandomBytes(unsigned char* buf, size_t size);

}  // namespace zemra::frame
