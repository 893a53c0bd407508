// Random bytes from getrandom, falling back to /dev/urandom where getrandom is missing.
#include "frame/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

namespace zemra::frame {

// Fills the buffer with getrandom in as many calls as it takes, then asks /dev/urandom for just
// the bytes still missing.
void SystemRandomBytes(unsigned char* buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = getrandom(buf + done, size - done, 0);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (done == size) return;
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  urandom.read(reinterpret_cast<char*>(buf + done), static_cast<std::streamsize>(size - done));
  // A short read sets the stream's failbit, so a partly filled buffer ends in the exception.
  if (!urandom) throw std::runtime_error("no random source");
}

}  // namespace zemra::frame
