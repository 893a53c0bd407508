// Duration-unit and link-type codes.
#include "export/codes.h"

#include <climits>
#include <cstdint>

#include "platform/odbc/leading_integer.h"

namespace zemra::exporting {

using zemra::odbc::LeadingInteger;

// Turns two free texts into numbers. A unit is decided by its first character alone, so "Months"
// gives 3 just as "min" does; a link type needs an exact match.
int DurationUnitsCode(const std::string& durationUnits) {
  if (durationUnits.empty()) return 0;
  switch (durationUnits[0]) {
    case 'd': case 'D': return 7;
    case 'w': case 'W': return 9;
    case 'h': case 'H': return 5;
    case 'm': case 'M': return 3;
    case 'e': case 'E': return 8;
    default: break;
  }
  int64_t n = LeadingInteger(durationUnits);
  // Clamped while still 64 bits wide, so "99999999999" gives 2147483647 instead of a wrapped
  // number.
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

int LinkTypeCode(const std::string& predType) {
  if (predType == "FF") return 0;
  if (predType == "FS") return 1;
  if (predType == "SF") return 2;
  if (predType == "SS") return 3;
  return 0;
}

}  // namespace zemra::exporting
