// The two code translations of the export: a task's free-text duration unit to the exchange
// duration-unit number, and a link's two-letter type to the exchange link-type number.
#pragma once

#include <string>

namespace zemra::exporting {

// Returns 0 for empty text; by the first character, any case: d 7, w 9, h 5, m 3, e 8; otherwise the
// text's leading decimal integer (0 when there is none).
int DurationUnitsCode(const std::string& durationUnits);
// Returns "FF" 0, "FS" 1, "SF" 2, "SS" 3, compared exactly; any other text 0.
int LinkTypeCode(const std::string& predType);

}  // namespace zemra::exporting
