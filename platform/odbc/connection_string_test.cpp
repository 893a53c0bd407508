// The names a data source can have.
#include "platform/odbc/connection_string.h"

#include <gtest/gtest.h>

namespace zemra::odbc {

TEST(DataSourceName, RefusesWhatNoDataSourceCanBeCalled) {
  // A blank inside a name passes, as in "my dsn"; only one at either end is refused.
  for (const char* ok : {"", "zarare", "zt_1234_ab", "my dsn", "prod.db-2"})
    EXPECT_TRUE(IsValidDataSourceName(ok)) << ok;
  // Tab and newline fail as control characters, being below 0x20.
  for (const char* bad : {"a;b", "a=b", "{a}", "a}", "[a]", " lead", "trail ", "a\tb", "a\nb", "a(b)",
                          "a,b", "a?", "a*", "a!", "a@b", "a\\b"})
    EXPECT_FALSE(IsValidDataSourceName(bad)) << bad;
}

}  // namespace zemra::odbc
