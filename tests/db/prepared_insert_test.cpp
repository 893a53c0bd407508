// Inserts of one shape sent again and again: after the first, the connection runs them through a
// prepared statement with their literals bound. The rows stored, their types and the errors must be
// exactly those of the text sent as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/odbc/database.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateTestDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;

class PreparedInsert : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_db = CreateTestDb(GetParam());
    Exec(m_db,
         "CREATE TABLE v (t varchar(255), i integer, b bigint, f double precision, d timestamp, "
         "s smallint, nt varchar(255), ti integer, ft varchar(255))");
    m_conn.OpenDataSource(m_db.Login(), CDatabase::noOdbcDialog);
  }

  // Every stored row as text; on SQLite each value followed by its storage class.
  std::vector<std::vector<std::string>> Stored() {
    const char* columns = "t,i,b,f,d,s,nt,ti,ft";
    std::string sql = GetParam() == Backend::kSqlite
                          ? "SELECT t,typeof(t),i,typeof(i),b,typeof(b),quote(f),typeof(f),d,"
                            "typeof(d),s,typeof(s),nt,typeof(nt),ti,typeof(ti),ft,typeof(ft) FROM v"
                          : std::string("SELECT ") + columns + " FROM v";
    return QueryRows(m_db, sql);
  }

  TestDb m_db{};
  CDatabase m_conn;
};

TEST_P(PreparedInsert, StoresWhatTheLiteralTextStores) {
  // Each text three times: the first goes as text, the others through the prepared statement.
  const char* rows[] = {
      "'plain',42,9999999999,12.500000,'03/07/1999 8:5:0',CONVERT(smallint,5),'123','77',"
      "20616.475504",
      "'it''s \"q\"',-7,-9999999999,-0.100000,NULL,CONVERT(smallint,-3),'0012',' 5',50.920458",
      "'',0,0,0.000000,'12/31/2024 23:59:59',CONVERT(smallint,0),'',NULL,-1.000000",
      "'h\xc3\xa9llo \xe2\x9c\x93',2147483647,-2147483648,75.450291,NULL,NULL,'1e3','-0',0.5",
      // A decimal into integer columns, as an exchange database's double flag comes back.
      "'dec',3.0,0.0,1.0,NULL,0.0,'',NULL,2.0",
  };
  for (const char* values : rows) {
    m_conn.BeginTrans();
    for (int n = 0; n < 3; ++n)
      m_conn.ExecuteSQL(std::string("INSERT v(t,i,b,f,d,s,nt,ti,ft) VALUES(") + values + ")");
    m_conn.CommitTrans();
    std::vector<std::vector<std::string>> stored = Stored();
    ASSERT_EQ(stored.size(), 3u) << values;
    EXPECT_EQ(stored[1], stored[0]) << values;
    EXPECT_EQ(stored[2], stored[0]) << values;
    Exec(m_db, "DELETE FROM v");
  }
}

TEST_P(PreparedInsert, TextsLongerThanTheFirstArriveWhole) {
  Exec(m_db, "CREATE TABLE w (n integer, t varchar(6000))");
  std::vector<std::vector<std::string>> expected;
  for (int n : {1, 5, 70, 300, 5000, 2}) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>(i % 2 ? '\'' : 'a' + i % 26);
    std::string literal;
    for (char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
    m_conn.ExecuteSQL("INSERT w(n,t) VALUES(" + std::to_string(n) + ",'" + literal + "')");
    expected.push_back({std::to_string(n), text});
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::vector<std::string>> stored = QueryRows(m_db, "SELECT n,t FROM w");
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, expected);
}

TEST_P(PreparedInsert, ARefusedRowFailsAsTheTextWould) {
  Exec(m_db, "CREATE TABLE k (id integer PRIMARY KEY, name varchar(20) NOT NULL)");
  m_conn.ExecuteSQL("INSERT k(id,name) VALUES(1,'one')");
  m_conn.ExecuteSQL("INSERT k(id,name) VALUES(2,'two')");    // prepared from here on
  EXPECT_THROW(m_conn.ExecuteSQL("INSERT k(id,name) VALUES(2,'again')"), CDBException);
  m_conn.ExecuteSQL("INSERT k(id,name) VALUES(3,'three')");  // and the next one still goes in
  EXPECT_EQ(QueryRows(m_db, "SELECT id,name FROM k ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"1", "one"}, {"2", "two"}, {"3", "three"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, PreparedInsert, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
