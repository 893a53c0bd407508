// Both schemas on both back ends: the sample loads and reads back intact, names match in any case,
// Flag1 defaults to 0, and every maximum query and lookup of the two components reads an index.
#include <gtest/gtest.h>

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
using zemra::test::CreateSchemaDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::schema::CreateSchema;
using zemra::schema::SchemaKind;

using Rows = std::vector<std::vector<std::string>>;

// Each test builds its own database through CreateSchemaDb for the back end it is given, so the
// fixture holds nothing and no test sees another's rows. The third argument asks for the sample
// rows; the tests that leave it out start from empty tables. Data checks go through QueryRows,
// which returns rows as text, while the creation and plan tests open a CDatabase of their own
// because one connection has to last over several calls.
class SchemaTest : public testing::TestWithParam<Backend> {};

TEST_P(SchemaTest, SampleProductDataReadsBackIntact) {
  TestDb db = CreateSchemaDb(GetParam(), SchemaKind::kProduct, true);
  EXPECT_EQ(QueryRows(db, "select proj_name, subject from project where proj_id = 1"),
            (Rows{{"Café d'Été – Umbau", "Renovation of the O'Neill café"}}));
  EXPECT_EQ(QueryRows(db, "select res_name from resource where res_id = 7"), (Rows{{"Zoë O'Brien"}}));
  EXPECT_EQ(QueryRows(db, "select count(distinct task_level) from task where proj_id = 1"),
            (Rows{{"3"}}));
  // Four rows with no type twice. Sorting by the type itself gives this order whatever order the
  // links were inserted in.
  EXPECT_EQ(QueryRows(db, "select pred_type from task_link where proj_id = 1 order by pred_type"),
            (Rows{{"FF"}, {"FS"}, {"SF"}, {"SS"}}));
  EXPECT_EQ(QueryRows(db, "select count(distinct day) from calendar_work where cal_id = 1"),
            (Rows{{"7"}}));
  EXPECT_EQ(QueryRows(db, "select count(*) from calendar_holidays where cal_id = 1 and working = 0"),
            (Rows{{"2"}}));
  EXPECT_EQ(QueryRows(db, "select count(*) from progress where proj_id = 1"), (Rows{{"3"}}));
  EXPECT_EQ(QueryRows(db, "select count(*) from assignment where proj_id = 1"), (Rows{{"5"}}));
  // No WHERE: a second project in the sample would add a row and fail this. QueryRows gives NULL
  // as the word NULL, not as the empty text that GetFieldValue gives.
  EXPECT_EQ(QueryRows(db, "select actual_finish from project"), (Rows{{"NULL"}}));
}

TEST_P(SchemaTest, ExchangeNamesMatchInAnyCaseAndFlag1DefaultsToZero) {
  TestDb db = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
  // Flag1 is left out of the column list so that its value can come only from the column's
  // default. INSERT without INTO is the SQL Server form, which neither back end takes as it
  // stands, so it has to be adapted on the way.
  Exec(db, "INSERT assignment_information(ProjectID,TaskUniqueID,ResourceUniqueID,AssignmentUniqueID,"
           "StartDate,FinishDate,BaselineStart,BaselineFinish,ActualFinish,ActualStart,Confirmed) "
           "VALUES(1,2,3,4,NULL,NULL,NULL,NULL,NULL,NULL,1)");
  for (const char* sql : {"select flag1 from assignment_information",
                          "SELECT Flag1 FROM Assignment_Information",
                          "SELECT FLAG1 FROM ASSIGNMENT_INFORMATION"}) {
    Rows rows = QueryRows(db, sql);
    ASSERT_EQ(rows.size(), 1u) << sql;
    // The number is compared, not the text, because the back ends may render the default
    // differently. The word NULL is no number, so std::stod would throw and a missing default
    // would fail the test too.
    EXPECT_EQ(std::stod(rows[0][0]), 0.0) << sql << ": " << rows[0][0];  // "0" or "0.0"
  }
}

TEST_P(SchemaTest, SchemaCreationFailsWhole) {
  TestDb db = CreateSchemaDb(GetParam(), SchemaKind::kProduct);
  CDatabase conn;
  conn.OpenDataSource(db.Login());
  EXPECT_THROW(CreateSchema(conn, SchemaKind::kProduct), CDBException);  // tables exist already
  // PostgreSQL refuses every further statement in a transaction in which one has failed, so this
  // creation can succeed on the same connection only if the failed one left no such transaction
  // open.
  EXPECT_NO_THROW(CreateSchema(conn, SchemaKind::kExchange));  // the connection is still usable
}

// The plan of each query is a keyed read: no maximum or lookup walks a whole table.
TEST_P(SchemaTest, MaximumQueriesAndLookupsReadAnIndex) {
  struct Query {
    SchemaKind kind;
    const char* sql;
  } queries[] = {
      {SchemaKind::kExchange, "SELECT max(projectid) FROM project_information"},
      {SchemaKind::kExchange, "SELECT max(TaskUniqueID) FROM task_information"},
      {SchemaKind::kExchange, "select max(UniqueID) from Task_percent_complete"},
      {SchemaKind::kExchange, "SELECT max(ResourceUniqueID) FROM Resource_information"},
      {SchemaKind::kExchange, "SELECT max(AssignmentUniqueID) FROM assignment_information"},
      {SchemaKind::kExchange, "SELECT max(DependencyUniqueID) FROM Task_Dependencies"},
      {SchemaKind::kExchange, "SELECT max(CalendarUniqueID) FROM Calendars"},
      {SchemaKind::kExchange, "SELECT max(UniqueID) FROM calendar_exceptions"},
      {SchemaKind::kExchange, "Select max(UniqueID) from Calendar_Working_Times"},
      {SchemaKind::kExchange, "select taskid from task_information where projectid=1 and taskuniqueid = 2"},
      {SchemaKind::kExchange, "select resourceid from resource_information where projectid=1 and resourceuniqueid = 2"},
      {SchemaKind::kExchange, "select dayofweek,working from calendar_working_times where projectid=1 and calendaruniqueid = 2"},
      {SchemaKind::kExchange, "select calendaruniqueid, calendarname from calendars where projectid=1"},
      {SchemaKind::kProduct, "Select max(proj_id) from project"},
      {SchemaKind::kProduct, "Select max(cal_id) from calendar"},
      {SchemaKind::kProduct, "Select max(res_id) from resource"},
      {SchemaKind::kProduct, "select cal_name from calendar where cal_name='Standard'"},
      {SchemaKind::kProduct, "select res_name from resource where res_name='Ann'"},
      {SchemaKind::kProduct, "SELECT proj_id FROM project WHERE proj_id = 1"},
      {SchemaKind::kProduct, "SELECT task_id FROM task WHERE proj_id = 1"},
      {SchemaKind::kProduct, "SELECT res_id FROM assignment WHERE proj_id = 1 AND task_id = 2"},
      {SchemaKind::kProduct, "SELECT pred_id FROM task_link WHERE proj_id = 1"},
      {SchemaKind::kProduct, "SELECT shift FROM calendar WHERE cal_id = 1"},
      {SchemaKind::kProduct, "SELECT to_date FROM calendar_holidays WHERE cal_id = 1"},
      {SchemaKind::kProduct, "SELECT day FROM calendar_work WHERE cal_id = 1"},
      {SchemaKind::kProduct, "SELECT remarks FROM progress WHERE proj_id = 1 AND task_id = 2"},
  };
  bool pg = GetParam() == Backend::kPostgres;
  // One database and one connection serve all queries of a kind. The planner setting lasts for the
  // session, so it has to be made on the same connection that asks for the plans.
  for (SchemaKind kind : {SchemaKind::kExchange, SchemaKind::kProduct}) {
    TestDb db = CreateSchemaDb(GetParam(), kind);
    CDatabase conn;
    conn.OpenDataSource(db.Login());
    // The tables are empty; make the planner show what it can use rather than what is cheapest.
    if (pg) conn.ExecuteSQL("SET enable_seqscan = off");
    for (const Query& q : queries) {
      if (q.kind != kind) continue;
      CRecordset plan(&conn);
      plan.Open(CRecordset::forwardOnly,
                (std::string(pg ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + q.sql).c_str());
      std::string text;
      for (; !plan.IsEOF(); plan.MoveNext()) {
        // PostgreSQL gives a plan as one text column with a row per line, SQLite as several
        // columns with the wording in the last. Joining every field makes the search below
        // independent of that, and the space keeps neighbouring fields from running into one word.
        for (short i = 0; i < plan.GetODBCFieldCount(); ++i) {
          std::string v;
          plan.GetFieldValue(i, v);
          text += v + " ";
        }
      }
      if (pg) {
        EXPECT_NE(text.find("Index"), std::string::npos) << q.sql << "\n" << text;
        // Switching sequential scans off only makes them look costly: the planner still picks one
        // where no index can serve the query, and then this finds it.
        EXPECT_EQ(text.find("Seq Scan"), std::string::npos) << q.sql << "\n" << text;
      } else {  // SEARCH is a keyed read (index or integer key); SCAN walks a table or index
        EXPECT_NE(text.find("SEARCH"), std::string::npos) << q.sql << "\n" << text;
        // A plan may hold both kinds of step, so finding a SEARCH is not enough.
        EXPECT_EQ(text.find("SCAN"), std::string::npos) << q.sql << "\n" << text;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
