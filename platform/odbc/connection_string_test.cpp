// The connection-string rule (plain values unchanged, risky ones braced with "}" doubled) and the
// names a data source can have.
#include "platform/odbc/connection_string.h"

#include <gtest/gtest.h>

namespace zemra::odbc {

// Compares complete results of the two pure string functions against literals, so these tests need
// no driver or data source; a change in attribute order or bracing shows up as a mismatch.
TEST(ConnectionString, PlainValuesInOrderWithoutTrailingSemicolon) {
  EXPECT_EQ(BuildConnectionString("zarare", "sa", "secret"), "DSN=zarare;UID=sa;PWD=secret");
}

TEST(ConnectionString, EmptyUserAndPasswordStayEmpty) {
  EXPECT_EQ(BuildConnectionString("x", "", ""), "DSN=x;UID=;PWD=");
}

TEST(ConnectionString, QuotesValuesThatWouldBreakTheSyntax) {
  struct Case {
    const char* pwd;
    // Expected text after "PWD=": "}}" becomes an opening brace, four braces from doubling, then
    // the closing one. A trailing blank or "=" alone triggers no bracing.
    const char* written;
  } cases[] = {
      {"a;b", "{a;b}"},         {"a}b", "{a}}b}"},     {"{x", "{{x}"},
      {" lead", "{ lead}"},     {"trail ", "trail "},  {"p;w}d", "{p;w}}d}"},
      {"a=b", "a=b"},           {"}}", "{}}}}}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildConnectionString("d", "u", c.pwd), std::string("DSN=d;UID=u;PWD=") + c.written)
        << c.pwd;
  }
  // Each value is quoted on its own, so the plain password stays unbraced beside two braced
  // neighbours.
  EXPECT_EQ(BuildConnectionString("my;dsn", "us}er", "p"), "DSN={my;dsn};UID={us}}er};PWD=p");
}

TEST(DataSourceName, RefusesWhatNoDataSourceCanBeCalled) {
  // The empty name skips both checks; a blank is refused only at either end, so "my dsn" passes.
  for (const char* ok : {"", "zarare", "zt_1234_ab", "my dsn", "prod.db-2"})
    EXPECT_TRUE(IsValidDataSourceName(ok)) << ok;
  for (const char* bad : {"a;b", "a=b", "{a}", "a}", "[a]", " lead", "trail ", "a\tb", "a\nb", "a(b)",
                          "a,b", "a?", "a*", "a!", "a@b", "a\\b"})
    EXPECT_FALSE(IsValidDataSourceName(bad)) << bad;
}

}  // namespace zemra::odbc
