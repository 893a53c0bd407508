// The fixture's DSNs: usable while any copy of their TestDb lives, out of odbc.ini once the last
// copy goes, other sections untouched; and the two logins of the PostgreSQL databases.
#include "tests/support/test_db.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zemra::test {

namespace {

std::string IniText() {
  std::ifstream in(std::getenv("ODBCINI"));
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Listed(const TestDb& db) { return IniText().find("[" + db.dsn + "]\n") != std::string::npos; }

class TestDbDsn : public testing::TestWithParam<Backend> {};

TEST_P(TestDbDsn, TheLastCopyTakesTheDsnOutAndLeavesTheOthers) {
  TestDb kept = CreateTestDb(GetParam());
  std::string gone;
  {
    TestDb first = CreateTestDb(GetParam());
    gone = first.dsn;
    TestDb copy{};
    {
      TestDb original = first;
      copy = original;
    }
    EXPECT_TRUE(Listed(first));
    first = TestDb{};
    EXPECT_TRUE(Listed(copy));
    EXPECT_EQ(QueryRows(copy, "SELECT 1"), (std::vector<std::vector<std::string>>{{"1"}}));
  }
  EXPECT_EQ(IniText().find("[" + gone + "]"), std::string::npos);
  // The section of the other database is whole: it still connects.
  ASSERT_TRUE(Listed(kept));
  Exec(kept, "CREATE TABLE t (a integer)");
  EXPECT_EQ(QueryRows(kept, "SELECT count(*) FROM t"), (std::vector<std::vector<std::string>>{{"0"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, TestDbDsn, testing::ValuesIn(AllBackends()), BackendName);

// Each database opens with its own password only: a job that sends one database's password to the
// other must fail to connect.
TEST(TestDbRoles, EachPostgresDatabaseOpensWithItsOwnPasswordOnly) {
  TestDb first = CreateTestDb(Backend::kPostgres);
  TestDb second = CreateTestDb(Backend::kPostgres, DbRole::kSecond);
  ASSERT_NE(first.uid, second.uid);
  ASSERT_NE(first.pwd, second.pwd);
  const std::vector<std::vector<std::string>> one = {{"1"}};
  EXPECT_EQ(QueryRows(first, "SELECT 1"), one);
  EXPECT_EQ(QueryRows(second, "SELECT 1"), one);
  Exec(second, "CREATE TABLE t (a integer)");  // the second role owns its database
  for (const TestDb& wrong : {TestDb{Backend::kPostgres, second.dsn, second.uid, first.pwd},
                              TestDb{Backend::kPostgres, first.dsn, first.uid, second.pwd}}) {
    SCOPED_TRACE(wrong.dsn + " as " + wrong.uid);
    EXPECT_ANY_THROW(QueryRows(wrong, "SELECT 1"));
  }
}

}  // namespace

}  // namespace zemra::test
