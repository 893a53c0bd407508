// What `zemra serve` tells its pages: where uploaded files go and how large a body may be.
#pragma once

#include <cstdint>
#include <string>

struct PageSettings {
  std::string uploadDir;                  // absolute folder that the upload page saves into
  uint64_t maxBody = uint64_t(1) << 30;   // largest request body accepted, in bytes
};
