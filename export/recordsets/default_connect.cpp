// Default product connection from the environment.
#include "export/recordsets/default_connect.h"

#include <cstdlib>
#include <string>

namespace {
std::string Setting(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
}  // namespace

DataSourceLogin ProductDefaultConnect() {
  return {"zarare", Setting("ZEMRA_PRODUCT_UID"), Setting("ZEMRA_PRODUCT_PWD")};
}
