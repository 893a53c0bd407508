// On Linux the driver manager reads UTF-8, as the tree writes it.
#include "platform/odbc/driver_text.h"

namespace zemra::odbc {

std::string ToDriverText(const std::string& text) { return text; }

}  // namespace zemra::odbc
