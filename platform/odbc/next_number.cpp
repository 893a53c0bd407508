// The next number after a maximum query's answer; see next_number.h.
#include "platform/odbc/next_number.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/odbc/leading_integer.h"

namespace zemra::odbc {

long NextNumberAfterMaximum(CRecordset& maxReader) {
  std::string text;
  // A maximum query always answers one row; reading it on an empty result would only throw.
  if (!maxReader.IsEOF()) maxReader.GetFieldValue(0, text);
  const int64_t max = LeadingInteger(text);
  if (max >= std::numeric_limits<int32_t>::max() || max < std::numeric_limits<int32_t>::min() - 1LL)
    throw CDBException("22003", 0, "the next number leaves the 32-bit range");
  return static_cast<long>(max + 1);
}

}  // namespace zemra::odbc
