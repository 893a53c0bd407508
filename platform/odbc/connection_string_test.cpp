// The connection-string rule: plain values unchanged, risky ones braced with "}" doubled.
#include "platform/odbc/connection_string.h"

#include <gtest/gtest.h>

TEST(ConnectionString, PlainValuesInOrderWithoutTrailingSemicolon) {
  EXPECT_EQ(BuildConnectionString("zarare", "sa", "secret"), "DSN=zarare;UID=sa;PWD=secret");
}

TEST(ConnectionString, EmptyUserAndPasswordStayEmpty) {
  EXPECT_EQ(BuildConnectionString("x", "", ""), "DSN=x;UID=;PWD=");
}

TEST(ConnectionString, QuotesValuesThatWouldBreakTheSyntax) {
  struct Case {
    const char* pwd;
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
  EXPECT_EQ(BuildConnectionString("my;dsn", "us}er", "p"), "DSN={my;dsn};UID={us}}er};PWD=p");
}
