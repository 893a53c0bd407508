// The reserved unique ids and the two code translations of the exchange database.
#include "import/exchange_tables.h"

#include <gtest/gtest.h>

namespace zemra::importing {

// Pins the code translations to exact text. The reserved ids match only as the three listed
// strings, while a duration or link code that is not recognised falls back to a default instead of
// failing.
TEST(ExchangeTables, ReservedUniqueIdsMatchExactText) {
  for (const char* id : {"-65536", "-65535", "-65534"}) EXPECT_TRUE(exchange::IsReservedUniqueId(id));
  for (const char* id : {"65535", "-65533", "-65537", " -65535", "-65535 ", "-065535", ""}) {
    EXPECT_FALSE(exchange::IsReservedUniqueId(id)) << id;
  }
}

// "05" gives d although its number is 5, so the codes are not compared as numbers.
TEST(ExchangeTables, DurationUnitCodes) {
  const struct {
    const char* code;
    const char* unit;
  } cases[] = {{"5", "h"}, {"7", "d"}, {"8", "ed"}, {"", "d"}, {"6", "d"}, {"05", "d"}, {"9", "d"}};
  for (const auto& c : cases) EXPECT_STREQ(exchange::DurationUnitFromCode(c.code), c.unit) << c.code;
}

// " 1" gives FF where "1" gives FS, so a caller that trimmed the code first would change link
// types.
TEST(ExchangeTables, LinkTypeCodesAreReadUntrimmed) {
  const struct {
    const char* code;
    const char* type;
  } cases[] = {{"0", "FF"}, {"1", "FS"}, {"2", "SF"}, {"3", "SS"}, {"4", "FF"},
               {"7", "FF"}, {"", "FF"},  {" 1", "FF"}, {"01", "FF"}, {"1 ", "FF"}};
  for (const auto& c : cases) EXPECT_STREQ(exchange::LinkTypeFromCode(c.code), c.type) << c.code;
}

}  // namespace zemra::importing
