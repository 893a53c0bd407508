// CRecordset against both back ends: the table binding with typed members and their NULL values,
// the filter, text access by position, reopening, text that is not ASCII and text longer than the
// pieces it is read in.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::CTime;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateTestDb;
using zemra::test::Exec;
using zemra::test::TestDb;

// A bound set over the test table, the way the product record sets are written.
class CKindsSet : public CRecordset {
 public:
  explicit CKindsSet(CDatabase* db = nullptr) : CRecordset(db) {
    SetTable("[dbo].[kinds]");
    BindLong("id", &m_id);
    BindText("name", &m_name);
    BindDateTime("stamp", &m_stamp);
    BindBool("flag", &m_flag);
    BindDouble("amount", &m_amount);
  }
  using CRecordset::GetDefaultSQL;

  long m_id = -1;
  std::string m_name = "unset";
  CTime m_stamp{2000, 1, 1, 1, 1, 1};
  BOOL m_flag = -1;
  double m_amount = -1;
};

class RecordsetTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_db = CreateTestDb(GetParam());
    bool pg = GetParam() == Backend::kPostgres;
    Exec(m_db, std::string("CREATE TABLE kinds (id integer, name ") + (pg ? "text" : "TEXT") +
                   ", stamp " + (pg ? "timestamp" : "DATETIME") + ", flag smallint, amount " +
                   (pg ? "double precision" : "DOUBLE") + ")");
    m_conn.OpenDataSource(m_db.Login(), CDatabase::noOdbcDialog);
  }
  void Insert(const std::string& values) { m_conn.ExecuteSQL("INSERT kinds VALUES(" + values + ")"); }

  TestDb m_db;
  CDatabase m_conn;
};

TEST_P(RecordsetTest, DefaultSqlBracketsColumnsAndAddsTheFilter) {
  CKindsSet set(&m_conn);
  EXPECT_EQ(set.GetDefaultSQL(), "SELECT [id],[name],[stamp],[flag],[amount] FROM [dbo].[kinds]");
  set.m_strFilter = "id = 5";
  EXPECT_EQ(set.GetDefaultSQL(),
            "SELECT [id],[name],[stamp],[flag],[amount] FROM [dbo].[kinds] WHERE id = 5");
}

TEST_P(RecordsetTest, BoundMembersHoldEachRowAndNullsReadAsDefaults) {
  Insert("1,'O''Brien','1999-03-07 08:05:00',1,12.5");
  Insert("2,NULL,NULL,NULL,NULL");
  Insert("3,'',NULL,0,-0.25");
  CKindsSet set(&m_conn);
  set.m_strFilter = "id >= 1 ORDER BY id";
  set.Open();
  ASSERT_FALSE(set.IsEOF());
  EXPECT_EQ(set.m_id, 1);
  EXPECT_EQ(set.m_name, "O'Brien");
  EXPECT_EQ(set.m_stamp, CTime(1999, 3, 7, 8, 5, 0));
  EXPECT_EQ(set.m_flag, TRUE);
  EXPECT_DOUBLE_EQ(set.m_amount, 12.5);
  EXPECT_GT(set.GetRecordCount(), 0);

  set.MoveNext();
  ASSERT_FALSE(set.IsEOF());
  EXPECT_EQ(set.m_id, 2);
  EXPECT_EQ(set.m_name, "");
  EXPECT_EQ(set.m_stamp, CTime(1970, 1, 1, 0, 0, 0));
  EXPECT_EQ(set.m_flag, FALSE);
  EXPECT_EQ(set.m_amount, 0.0);

  set.MoveNext();
  EXPECT_EQ(set.m_id, 3);
  EXPECT_EQ(set.m_flag, FALSE);
  EXPECT_DOUBLE_EQ(set.m_amount, -0.25);
  set.MoveNext();
  EXPECT_TRUE(set.IsEOF());
  EXPECT_THROW(set.MoveNext(), CDBException);
  set.Close();
}

TEST_P(RecordsetTest, UsDateFormReadsBackAsTheSameTime) {
  // The export writes this form; on SQLite it is stored as that very text.
  Insert("1,'x','03/07/1999 8:5:0',0,0");
  Insert("2,'x','12/31/2001 23:59:59',0,0");
  CKindsSet set(&m_conn);
  set.m_strFilter = "id = 1";
  set.Open();
  EXPECT_EQ(set.m_stamp, CTime(1999, 3, 7, 8, 5, 0));
  set.Close();
  set.m_strFilter = "id = 2";  // reopened with a new filter, same handle
  set.Open();
  EXPECT_EQ(set.m_stamp, CTime(2001, 12, 31, 23, 59, 59));
}

TEST_P(RecordsetTest, FilterWithoutMatchIsAtEndAtOnce) {
  Insert("1,'a',NULL,0,0");
  CKindsSet set(&m_conn);
  set.m_strFilter = "id = 99";
  set.Open();
  EXPECT_TRUE(set.IsEOF());
  EXPECT_EQ(set.GetRecordCount(), 0);
  EXPECT_EQ(set.m_id, -1);  // members untouched when there is no row
}

TEST_P(RecordsetTest, TextIsCutAt255CharactersNeverInsideALetter) {
  std::string longName;
  for (int i = 0; i < 300; ++i) longName += "\xC3\xA9";  // é, two bytes each
  Insert("1,'" + longName + "',NULL,0,0");
  CKindsSet set(&m_conn);
  set.Open();
  EXPECT_EQ(set.m_name, longName.substr(0, 510));
  std::string whole;
  set.GetFieldValue(1, whole);  // positional text access is not cut
  EXPECT_EQ(whole, longName);
}

TEST_P(RecordsetTest, FieldValuesByPositionInAnyOrder) {
  Insert("7,'Zoë Łódź 😀',NULL,1,2.5");
  CRecordset rs(&m_conn);
  rs.Open(CRecordset::dynaset, "select id, name, stamp, amount from kinds");
  std::string a, b, c;
  rs.GetFieldValue(1, a);
  rs.GetFieldValue(0, b);
  rs.GetFieldValue(1, c);
  EXPECT_EQ(a, "Zoë Łódź 😀");
  EXPECT_EQ(b, "7");
  EXPECT_EQ(c, a);
  std::string stamp = "unset";
  rs.GetFieldValue(2, stamp);
  EXPECT_EQ(stamp, "");  // NULL
  EXPECT_THROW(rs.GetFieldValue(4, stamp), CDBException);
  EXPECT_GT(rs.GetRecordCount(), 0);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_THROW(rs.GetFieldValue(0, stamp), CDBException);
}

TEST_P(RecordsetTest, RefusedQueryRaisesAndTheSetStaysUsable) {
  CRecordset rs(&m_conn);
  EXPECT_THROW(rs.Open(CRecordset::dynaset, "select * from project_information"), CDBException);
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_TRUE(rs.IsEOF());
  rs.Open(CRecordset::dynaset, "select count(*) from kinds");
  std::string n;
  rs.GetFieldValue(0, n);
  EXPECT_EQ(n, "0");
}

TEST_P(RecordsetTest, WalksManyRowsAndReopensCheaply) {
  m_conn.BeginTrans();
  for (int i = 1; i <= 200; ++i) Insert(std::to_string(i) + ",'n" + std::to_string(i) + "',NULL,0,0");
  m_conn.CommitTrans();
  CKindsSet set(&m_conn);
  long sum = 0, rows = 0;
  for (set.Open(); !set.IsEOF(); set.MoveNext()) {
    sum += set.m_id;
    ++rows;
  }
  EXPECT_EQ(rows, 200);
  EXPECT_EQ(sum, 200 * 201 / 2);
  CRecordset max(&m_conn);
  for (int i = 0; i < 50; ++i) {
    max.Open(CRecordset::dynaset, "SELECT max(id) FROM kinds");
    std::string v;
    max.GetFieldValue(0, v);
    ASSERT_EQ(v, "200");
    max.Close();
  }
}

// Text is read in pieces of 1 KiB (terminator included): values on either side of a piece's edge,
// and over several pieces, come back byte for byte, whether the row is read piece by piece or
// through a bound buffer that the value overflows.
TEST_P(RecordsetTest, LongTextComesBackByteForByteAtEveryPieceEdge) {
  m_conn.ExecuteSQL("CREATE TABLE longtext (id integer, body varchar(4000))");
  const size_t lengths[] = {1023, 1024, 1025, 2046, 2047, 2048, 3000};
  auto textOf = [](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  };
  m_conn.ExecuteSQL("INSERT INTO longtext VALUES (0, 'first')");  // a scan binds from its second row
  for (size_t i = 0; i < std::size(lengths); ++i)
    m_conn.ExecuteSQL("INSERT INTO longtext VALUES (" + std::to_string(i + 1) + ", '" + textOf(lengths[i]) + "')");

  CRecordset scan(&m_conn);
  scan.Open(CRecordset::forwardOnly, "SELECT id, body FROM longtext ORDER BY id");
  std::string id, body;
  for (size_t i = 0; i <= std::size(lengths); ++i, scan.MoveNext()) {
    ASSERT_FALSE(scan.IsEOF());
    scan.GetFieldValue(0, id);
    scan.GetFieldValue(1, body);
    ASSERT_EQ(id, std::to_string(i));
    EXPECT_EQ(body, i == 0 ? "first" : textOf(lengths[i - 1])) << "bound, " << (i == 0 ? 5 : lengths[i - 1]);
  }
  EXPECT_TRUE(scan.IsEOF());
  scan.Close();

  for (size_t i = 0; i < std::size(lengths); ++i) {
    // A connection's first query runs as written and its one row is read piece by piece.
    CDatabase fresh;
    fresh.OpenDataSource(m_db.Login(), CDatabase::noOdbcDialog);
    CRecordset one(&fresh);
    one.Open(CRecordset::forwardOnly, ("SELECT body FROM longtext WHERE id = " + std::to_string(i + 1)).c_str());
    ASSERT_FALSE(one.IsEOF());
    one.GetFieldValue(0, body);
    EXPECT_EQ(body, textOf(lengths[i])) << "unbound, " << lengths[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsetTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
