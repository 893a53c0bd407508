// Random bytes from the system's preferred generator (bcrypt).
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "frame/random_source.h"

namespace zemra::frame {

void SystemRandomBytes(unsigned char* buf, size_t size) {
  while (size > 0) {
    const ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, buf, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
      throw std::runtime_error("no random source");
    buf += chunk;
    size -= chunk;
  }
}

}  // namespace zemra::frame
