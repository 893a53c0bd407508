// Default product connection from the environment.
#include "export/recordsets/default_connect.h"

#include <cstdlib>

#include "platform/odbc/connection_string.h"

namespace {
std::string Setting(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
}  // namespace

std::string ProductDefaultConnect() {
  return BuildConnectionString("zarare", Setting("ZEMRA_PRODUCT_UID"), Setting("ZEMRA_PRODUCT_PWD"));
}
