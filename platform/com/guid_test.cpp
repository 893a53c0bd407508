/*
 * Checks that GUID text survives parsing and formatting, with or without braces, and that
 * malformed text yields nothing.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace zemra::com {

TEST(Guid, ParsesAndFormatsTheRegistryForm) {
  auto g = ParseGuid("{00020400-0000-0000-c000-000000000046}");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(*g, IID_IDispatch);
  EXPECT_EQ(FormatGuid(*g), "{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(ParseGuid("00020400-0000-0000-C000-000000000046"), g);
}

TEST(Guid, RefusesMalformedText) {
  // Covers empty text, a missing digit, a non-hex digit, a wrong separator and an unclosed brace.
  for (const char* bad : {"", "{}", "{00020400-0000-0000-C000-00000000004}", "{00020400-0000-0000-C000-00000000004G}",
                          "{00020400+0000-0000-C000-000000000046}", "{00020400-0000-0000-C000-000000000046"})
    EXPECT_FALSE(ParseGuid(bad).has_value()) << bad;
}

}  // namespace zemra::com
