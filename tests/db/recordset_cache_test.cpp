// Record sets opened again and again on queries that differ only in their numbers: the connection's
// prepared statements must give exactly the rows, NULLs and errors that direct execution gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateTestDb;
using zemra::test::Exec;
using zemra::test::TestDb;

class RecordsetCache : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_db = CreateTestDb(GetParam());
    Exec(m_db, "CREATE TABLE item (id integer, name varchar(255), weight double precision)");
    Exec(m_db,
         "INSERT INTO item VALUES (1, 'one', 1.5), (2, NULL, 2.25), (-3, 'minus three', NULL), "
         "(4, 'it''s = 4', 4)");
    m_conn.OpenDataSource(m_db.Login(), CDatabase::noOdbcDialog);
  }

  // Every row of sql opened on rs, columns as text (NULL as "").
  static std::vector<std::vector<std::string>> ReadAll(CRecordset& rs, const std::string& sql) {
    rs.Open(CRecordset::snapshot, sql.c_str());
    std::vector<std::vector<std::string>> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::vector<std::string> row(rs.GetODBCFieldCount());
      for (short i = 0; i < rs.GetODBCFieldCount(); ++i) rs.GetFieldValue(i, row[i]);
      rows.push_back(row);
    }
    rs.Close();
    return rows;
  }

  TestDb m_db{};
  CDatabase m_conn;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_P(RecordsetCache, RepeatedOpensReturnTheRowsOfTheirOwnNumbers) {
  CRecordset rs(&m_conn);
  std::vector<std::string> seen;
  m_conn.SetStatementObserver([&](const std::string& s) { seen.push_back(s); });
  for (int round = 0; round < 3; ++round) {  // the first open of a text is direct, later ones reuse
    EXPECT_EQ(ReadAll(rs, "SELECT [id],[name] FROM [dbo].[item] WHERE id = 1"), (Rows{{"1", "one"}}));
    EXPECT_EQ(ReadAll(rs, "SELECT [id],[name] FROM [dbo].[item] WHERE id = 2"), (Rows{{"2", ""}}));
    EXPECT_EQ(ReadAll(rs, "SELECT [id],[name] FROM [dbo].[item] WHERE id = -3"),
              (Rows{{"-3", "minus three"}}));
    EXPECT_EQ(ReadAll(rs, "SELECT [id],[name] FROM [dbo].[item] WHERE id = 9"), Rows{});
    EXPECT_EQ(ReadAll(rs, "SELECT [id] FROM [dbo].[item] WHERE weight = 2.25"), (Rows{{"2"}}));
    EXPECT_EQ(ReadAll(rs, "SELECT [id] FROM [dbo].[item] WHERE name = 'it''s = 4' AND id = 4"),
              (Rows{{"4"}}));
    EXPECT_EQ(ReadAll(rs, "SELECT [id] FROM [dbo].[item] WHERE id >= 2 AND id < 5 ORDER BY 1"),
              (Rows{{"2"}, {"4"}}));
  }
  // The observer sees each text as written, every time.
  ASSERT_EQ(seen.size(), 21u);
  EXPECT_EQ(seen[20], "SELECT [id] FROM [dbo].[item] WHERE id >= 2 AND id < 5 ORDER BY 1");
  EXPECT_EQ(seen[2], "SELECT [id],[name] FROM [dbo].[item] WHERE id = -3");
}

TEST_P(RecordsetCache, TwoSetsOpenOnTheSameQueryReadTheirOwnRows) {
  CRecordset outer(&m_conn), inner(&m_conn);
  for (int round = 0; round < 2; ++round) ReadAll(outer, "SELECT id FROM item WHERE id = 1");
  outer.Open(CRecordset::snapshot, "SELECT id FROM item WHERE id = 1");
  EXPECT_EQ(ReadAll(inner, "SELECT id FROM item WHERE id = 4"), (Rows{{"4"}}));
  std::string value;
  outer.GetFieldValue(0, value);
  EXPECT_EQ(value, "1");
  outer.Close();
}

TEST_P(RecordsetCache, AFailingQueryFailsOnEveryOpenAndRecoversWhenTheTableComes) {
  CRecordset rs(&m_conn);
  for (int round = 0; round < 3; ++round)
    EXPECT_THROW(rs.Open(CRecordset::snapshot, "SELECT a FROM missing WHERE a = 1"), CDBException);
  m_conn.ExecuteSQL("CREATE TABLE missing (a integer)");
  m_conn.ExecuteSQL("INSERT INTO missing VALUES (1)");
  for (int round = 0; round < 3; ++round)
    EXPECT_EQ(ReadAll(rs, "SELECT a FROM missing WHERE a = 1"), (Rows{{"1"}}));
  // A table dropped and made again with other columns: the query sees the new shape.
  m_conn.ExecuteSQL("DROP TABLE missing");
  EXPECT_THROW(rs.Open(CRecordset::snapshot, "SELECT a FROM missing WHERE a = 1"), CDBException);
  m_conn.ExecuteSQL("CREATE TABLE missing (b varchar(10), a integer)");
  m_conn.ExecuteSQL("INSERT INTO missing VALUES ('x', 1)");
  EXPECT_EQ(ReadAll(rs, "SELECT * FROM missing WHERE a = 1"), (Rows{{"x", "1"}}));
  EXPECT_EQ(ReadAll(rs, "SELECT * FROM missing WHERE a = 1"), (Rows{{"x", "1"}}));
}

// A table-bound set over a column whose values outgrow any buffer a fetch could fill.
class DocSet : public CRecordset {
 public:
  explicit DocSet(CDatabase* db) : CRecordset(db) {
    SetTable("[dbo].[doc]");
    BindLong("id", &m_id);
    BindText("tag", &m_tag);
    BindText("body", &m_body);
  }
  long m_id = 0;
  std::string m_tag, m_body;
};

TEST_P(RecordsetCache, LongAndMultiByteValuesComeBackWholeOnEveryOpen) {
  std::string body, cut;
  for (int i = 0; i < 700; ++i) body += "\xC3\xA9";  // 1400 bytes: beyond a bound buffer
  body += "x";
  for (int i = 0; i < 255; ++i) cut += "\xC3\xA9";
  std::string tag;
  for (int i = 0; i < 10; ++i) tag += "\xF0\x9F\x98\x80";  // ten 4-byte letters in varchar(10)
  m_conn.ExecuteSQL("CREATE TABLE doc (id integer, tag varchar(10), body varchar(4000))");
  m_conn.ExecuteSQL("INSERT INTO doc VALUES (1, '" + tag + "', '" + body + "')");
  m_conn.ExecuteSQL("INSERT INTO doc VALUES (2, NULL, NULL)");
  m_conn.ExecuteSQL("INSERT INTO doc VALUES (3, '', 'short')");
  m_conn.ExecuteSQL("INSERT INTO doc VALUES (4, 'x', '" + body + "')");
  DocSet rs(&m_conn);
  std::string value;
  for (int round = 0; round < 3; ++round) {  // direct, then prepared with bound columns
    SCOPED_TRACE(round);
    rs.m_strFilter = "id = 1";
    rs.Open();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_id, 1);
    EXPECT_EQ(rs.m_tag, tag);
    EXPECT_EQ(rs.m_body, cut);  // bound text stops at 255 characters
    rs.GetFieldValue(2, value);
    EXPECT_EQ(value, body);     // the field itself comes back whole
    rs.GetFieldValue(1, value);
    EXPECT_EQ(value, tag);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    rs.Close();

    rs.m_strFilter = "id >= 2 ORDER BY id";
    rs.Open();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_id, 2);
    EXPECT_EQ(rs.m_tag, "");
    EXPECT_EQ(rs.m_body, "");
    EXPECT_FALSE(rs.GetFieldValueOrNull(2, value));
    EXPECT_EQ(value, "");
    rs.MoveNext();
    EXPECT_EQ(rs.m_id, 3);
    EXPECT_TRUE(rs.GetFieldValueOrNull(1, value));  // empty text is not NULL
    EXPECT_EQ(value, "");
    EXPECT_EQ(rs.m_body, "short");
    rs.MoveNext();  // later rows of a scan come through bindings too
    EXPECT_EQ(rs.m_id, 4);
    EXPECT_EQ(rs.m_body, cut);
    rs.GetFieldValue(2, value);
    EXPECT_EQ(value, body);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    rs.Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsetCache, testing::ValuesIn(AllBackends()), BackendName);

// psqlODBC only keeps a statement on the server when it prepares it there; a query run many times
// must leave one prepared statement, not one per run.
TEST(RecordsetCachePostgres, ARepeatedQueryIsPreparedOnceOnTheServer) {
  TestDb db = CreateTestDb(Backend::kPostgres);
  Exec(db, "CREATE TABLE item (id integer)");
  CDatabase conn;
  conn.OpenDataSource(db.Login(), CDatabase::noOdbcDialog);
  CRecordset rs(&conn), count(&conn);
  for (int id = 0; id < 20; ++id) {
    rs.Open(CRecordset::snapshot, ("SELECT id FROM item WHERE id = " + std::to_string(id)).c_str());
    rs.Close();
  }
  count.Open(CRecordset::snapshot,
             "SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE '%FROM item%'");
  std::string value;
  count.GetFieldValue(0, value);
  EXPECT_EQ(value, "1");
}

// A prepared query that fails when executed inside a transaction raises, and the connection goes on
// after the rollback. (SQLite has no such failure: its division by zero gives NULL.)
TEST(RecordsetCachePostgres, AFailureInsideATransactionStillRaises) {
  TestDb db = CreateTestDb(Backend::kPostgres);
  Exec(db, "CREATE TABLE item (id integer)");
  Exec(db, "INSERT INTO item VALUES (1), (2)");
  CDatabase conn;
  conn.OpenDataSource(db.Login(), CDatabase::noOdbcDialog);
  CRecordset rs(&conn);
  std::string value;
  for (int id : {2, 2}) {
    rs.Open(CRecordset::snapshot, ("SELECT 2 / (id - 1) FROM item WHERE id = " + std::to_string(id)).c_str());
    rs.GetFieldValue(0, value);
    EXPECT_EQ(value, "2");
    rs.Close();
  }
  conn.BeginTrans();
  EXPECT_THROW(rs.Open(CRecordset::snapshot, "SELECT 2 / (id - 1) FROM item WHERE id = 1"), CDBException);
  conn.Rollback();
  rs.Open(CRecordset::snapshot, "SELECT 2 / (id - 1) FROM item WHERE id = 2");
  rs.GetFieldValue(0, value);
  EXPECT_EQ(value, "2");
}

}  // namespace
