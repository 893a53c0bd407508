// Every statement text that the components send, in its written (SQL Server) form with sample values
// filled in, run through the dialect rules on both back ends against the schemas of schema/. Rows
// inserted by earlier entries feed the queries of later ones, as in an export followed by an import.
#include <gtest/gtest.h>

#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"
#include "tests/support/test_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::CTime;
using zemra::odbc::ParseDateTimeText;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;

using Rows = std::vector<std::vector<std::string>>;

// Replays three tables of SQL text against a product and an exchange database, each with its own
// connection. RunAll takes one table, picks the connection by the entry's target, sends selects
// through a CRecordset and the rest through ExecuteSQL, and commits both connections only when no
// statement raised. The tables must run in the order record sets, export, import, because the
// import queries expect the rows that the export inserted. QueryRows then checks that values
// landed in the right columns. A second test follows one date from the export's form through a
// typed binding and through text into the product database.
enum Target { kProduct, kExchange };

// The text is kept as written and handed over that way; the connection adapts it to the back end.
// An entry with two values leaves first at its default and only has to run, as the first
// max(projectid) does on an empty table; the same query after the insert expects 1.
struct Statement {
  Target target;
  const char* sql;
  // For a query: the first column of its first row ("" when not checked).
  const char* first = "";
};

// The nine product record sets' queries, as the table binding writes them.
const Statement kRecordsetQueries[] = {
    {kProduct, "SELECT [proj_id],[proj_name],[start_date],[finish_date],[subject],[version],[cost],[cost_units],[duration],[duration_units],[actual_start],[actual_finish],[actual_cost],[percent_complete],[created_on],[created_by],[status],[template],[cal_id] FROM [dbo].[project] WHERE proj_id = 1", "1"},
    {kProduct, "SELECT [proj_id],[task_id],[task_name],[start_date],[finish_date],[cost],[duration],[duration_units],[actual_start],[actual_finish],[actual_cost],[created_on],[notes],[percent_complete],[priority],[parent_id],[constraint_type],[constraint_date],[task_level] FROM [dbo].[task] WHERE proj_id = 1", "1"},
    {kProduct, "SELECT [res_id],[res_name],[password],[res_type_id],[desig_id],[dept_id],[rate],[overtime_rate],[rate_units],[available_from],[available_to],[email],[skills],[create_project],[createpermit],[level_id] FROM [dbo].[resource]"},
    {kProduct, "SELECT [proj_id],[task_id],[res_id],[percent_assigned],[start_date],[finish_date],[actual_start],[actual_finish],[confirmed_flag],[mail_flag],[assign_flag],[assignment_date],[assignedres_id] FROM [dbo].[assignment] WHERE proj_id = 1 AND task_id = 2", "1"},
    {kProduct, "SELECT [proj_id],[task_id],[pred_id],[pred_type],[time_lag],[succ_id] FROM [dbo].[task_link] WHERE proj_id = 1", "1"},
    {kProduct, "SELECT [cal_id],[cal_name],[shift] FROM [dbo].[calendar] WHERE cal_id = 1", "1"},
    {kProduct, "SELECT [cal_id],[day],[date],[from_date],[to_date],[working],[notes] FROM [dbo].[calendar_holidays] WHERE cal_id = 1", "1"},
    {kProduct, "SELECT [cal_id],[day],[working],[first_start],[first_finish],[second_start],[second_finish],[third_start],[third_finish] FROM [dbo].[calendar_work] WHERE cal_id = 1", "1"},
    {kProduct, "SELECT [proj_id],[task_id],[res_id],[date],[percent_complete],[no_hours_worked],[remarks] FROM [dbo].[progress] WHERE proj_id = 1 AND task_id = 2", "1"},
};

// The export: a maximum query and an insert per exchange table, then the data-source check.
const Statement kExportStatements[] = {
    {kExchange, "SELECT max(projectid) FROM project_information"},
    {kExchange, "INSERT Project_Information(ProjectID,ProjectName,StartDate,FinishDate,Subject,Version,DurationEnteredIn) VALUES(1,'Café d''Été – Umbau','03/04/2024 8:0:0',NULL,'Renovation of the O''Neill café',2,85)"},
    {kExchange, "SELECT max(ResourceUniqueID) FROM Resource_information"},
    {kExchange, "INSERT resource_information(ProjectID,ResourceID,ResourceUniqueID,Name,AvailableFrom,Availableto,Notes,StandardRate,OvertimeRate) VALUES(1,7,1,'Zoë O''Brien','01/01/2024 0:0:0',NULL,'Carpentry; \"fine\" joinery',55.500000,0.000000)"},
    {kExchange, "SELECT max(TaskUniqueID) FROM task_information"},
    {kExchange, "SELECT max(projectid) FROM project_information", "1"},
    {kExchange, "INSERT task_information(ProjectID,TaskID,TaskUniqueID,Name,StartDate,BaselineStart,FinishDate,BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,Duration,OutlineLevel,PercentComplete,DurationDisplayUnits) VALUES(1,2,1,'Site survey ''A''','03/04/2024 8:0:0','03/04/2024 8:0:0','03/08/2024 17:0:0','03/08/2024 17:0:0',NULL,NULL,'02/01/2024 9:31:0',2500.000000,0.000000,5,2,CONVERT(smallint,100),7)"},
    {kExchange, "INSERT task_information(ProjectID,TaskID,TaskUniqueID,Name,StartDate,BaselineStart,FinishDate,BaselineFinish,ActualStart,ActualFinish,Created,Cost,ActualCost,Duration,OutlineLevel,PercentComplete,DurationDisplayUnits) VALUES(1,3,2,'Permit','03/11/2024 8:0:0','03/11/2024 8:0:0','03/22/2024 17:0:0','03/22/2024 17:0:0','03/11/2024 8:0:0',NULL,'02/01/2024 9:32:0',5500.000000,1200.000000,2,2,CONVERT(smallint,-3),9)"},
    {kExchange, "SELECT max(AssignmentUniqueID) FROM assignment_information"},
    {kExchange, "INSERT assignment_information(ProjectID,TaskUniqueID,ResourceUniqueID,AssignmentUniqueID,StartDate,FinishDate,BaselineStart,BaselineFinish,ActualFinish,ActualStart,Confirmed) VALUES(1,1,1,1,'03/04/2024 8:0:0','03/08/2024 17:0:0','03/04/2024 8:0:0','03/08/2024 17:0:0','05/09/1999 0:0:0','05/05/1999 0:0:0',1)"},
    {kExchange, "select max(UniqueID) from Task_percent_complete"},
    {kExchange, "INSERT Task_percent_complete(ProjectID,UniqueID,TaskUniqueID,PercentCompleted) VALUES(1,1,1,50)"},
    {kExchange, "SELECT max(DependencyUniqueID) FROM Task_Dependencies"},
    {kExchange, "INSERT Task_Dependencies(ProjectID,PredecessorTaskUniqueID,DependencyUniqueID,LinkLag,SuccessorTaskUniqueID,LinkType) VALUES(1,1,1,-2,2,1)"},
    {kExchange, "SELECT max(CalendarUniqueID) FROM Calendars"},
    {kExchange, "INSERT Calendars(CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar) VALUES(1,1,'Standard',1)"},
    {kExchange, "SELECT max(UniqueID) FROM calendar_exceptions"},
    {kExchange, "INSERT calendar_exceptions(ProjectID,UniqueID,CalendarUniqueID,FromDate,ToDate,Working)VALUES(1,1,1,'12/25/2024 0:0:0','12/26/2024 23:59:0',0)"},
    {kExchange, "Select max(UniqueID) from Calendar_Working_Times"},
    {kExchange, "INSERT Calendar_Working_Times(ProjectID,UniqueID,CalendarUniqueID,FromTime1,ToTime1,FromTime2,ToTime2,FromTime3,ToTime3,Working,DayofWeek) VALUES(1,1,1,'01/03/2000 8:0:0','01/03/2000 12:0:0','01/03/2000 13:0:0','01/03/2000 17:0:0',NULL,NULL,1,2)"},
    {kExchange, "select * from project_information", "1"},
    {kProduct, "select * from project", "1"},
};

// The import, reading what the export wrote above and writing project 2 of the product database.
const Statement kImportStatements[] = {
    {kExchange, "select calendaruniqueid, calendarname from calendars where projectid=1", "1"},
    {kProduct, "Select max(cal_id) from calendar", "2"},
    {kProduct, "select cal_name from calendar where cal_name='Standard'", "Standard"},
    {kProduct, "select cal_name from calendar where cal_name='Imported ''Night'''"},
    {kProduct, "insert into calendar (cal_id, cal_name,shift)values(3,'Imported ''Night''',1)"},
    {kExchange, "select projectid,projectname,startdate,finishdate,subject,version,durationenteredin from project_information where projectid =1", "1"},
    {kProduct, "Select max(proj_id) from project", "1"},
    {kProduct, "insert into project (proj_id,proj_name,start_date,finish_date,cal_id,subject,version,cost,cost_units,duration,duration_units,status,template)values(2,'Café d''Été – Umbau','2024-03-04 08:00:00',NULL,3,'Renovation of the O''Neill café',2,0.0,'',0,'d',0,0)"},
    {kExchange, "select dayofweek,working,fromtime1,totime1,fromtime2,totime2,fromtime3,totime3 from calendar_working_times where projectid =1", "2"},
    {kProduct, "insert into calendar_work (cal_id,day,working,first_start,first_finish,second_start,second_finish,third_start,third_finish )values(3,2,1,'01/03/2000 8:0:0','01/03/2000 12:0:0','2000-01-03 13:00:00','2000-01-03 17:00:00',NULL,NULL)"},
    {kProduct, "INSERT into calendar_holidays(cal_id,day,working)values(3,1,0)"},
    {kExchange, "select working,calendaruniqueid,fromdate,todate from calendar_exceptions where projectid =1", "0"},
    {kExchange, "select dayofweek,working from calendar_working_times where projectid=1and calendaruniqueid = 1", "2"},
    {kProduct, "insert into calendar_holidays values(3,2,NULL,'12/25/2024 0:0:0','2024-12-26 23:59:00',1,0)"},
    {kExchange, "select resourceuniqueid,resourceid,name,standardrate,overtimerate,availablefrom,availableto,notes from resource_information where projectid =1", "1"},
    {kProduct, "Select max(res_id) from resource", "12"},
    {kProduct, "select res_name from resource where res_name='Zoë O''Brien'", "Zoë O'Brien"},
    {kProduct, "insert into resource (res_id,res_name,password,res_type_id,desig_id,dept_id,create_project,createpermit,rate,overtime_rate,rate_units,available_from,available_to,email,skills,level_id)values(13,'Ann O''Neil','initial',1,1,1,0,0,55.5,0,'$','2024-01-01 00:00:00',NULL,' ','Carpentry; \"fine\" joinery',1)"},
    {kExchange, "select taskuniqueid,taskid,name,startdate,finishdate,cost,actualstart,actualfinish,actualcost,created,notes,percentcomplete,priority,duration,durationdisplayunits,outlinelevel from task_information where projectid=1", "1"},
    {kProduct, "insert into task  values(2,2,'Site survey ''A''','2024-03-04 08:00:00','03/08/2024 17:0:0',2500,5,'7',NULL,NULL,0,'2024-02-01 09:31:00','',100,'',0,'',NULL,2)"},
    {kProduct, "insert into task  values(2,3,'Permit','2024-03-11 08:00:00','2024-03-22 17:00:00',5500,2,'9','2024-03-11 08:00:00',NULL,1200,'2024-02-01 09:32:00','',-3,'',0,'',NULL,2)"},
    {kExchange, "select dependencyuniqueid,predecessortaskuniqueid,successortaskuniqueid,linklag,linktype from task_dependencies where projectid=1", "1"},
    {kExchange, "select taskid from task_information where projectid=1and taskuniqueid = 1", "2"},
    {kExchange, "select taskid from task_information where projectid=1and taskuniqueid = 2", "3"},
    {kProduct, "insert into task_link values(2,3,2,'FS',-2,0)"},
    {kExchange, "select taskuniqueid,resourceuniqueid,startdate,finishdate,actualstart,actualfinish,confirmed,flag1 from assignment_information where projectid=1", "1"},
    {kExchange, "select resourceid from resource_information where projectid=1and resourceuniqueid = 1", "7"},
    {kProduct, "insert into assignment values(2,2,13,0,'2024-03-04 08:00:00','2024-03-08 17:00:00','05/05/1999 0:0:0','1999-05-09 00:00:00',1,0,0,NULL,0)"},
};

// Tells by the first six letters in any case: "Select max(" gives select and is a query, INSERT
// gives insert and is not. The word must stand at the very start, so a text with a leading space
// or another opening word counts as a non-query.
bool IsQuery(const std::string& sql) {
  std::string head = sql.substr(0, 6);
  // std::tolower is undefined for negative values other than EOF, which plain char can hold for
  // non-ASCII bytes; hence the step through unsigned char.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "select";
}

// GoogleTest makes a new fixture for each test, so both tests start from the same state: a product
// database with the sample and an exchange database with tables but no rows. This lets each of
// them insert exchange project 1.
class StatementsTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The import table relies on the sample's highest ids: calendar 2, project 1 and resource 12.
    // Its inserts carry the next numbers, 3, 2 and 13, as literals, so a change of the sample's
    // ids means changing that table too.
    m_product = CreateSchemaDb(GetParam(), SchemaKind::kProduct, true);
    m_exchange = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
    m_productConn.OpenDataSource(m_product.Login(), CDatabase::noOdbcDialog);
    m_exchangeConn.OpenDataSource(m_exchange.Login(), CDatabase::noOdbcDialog);
  }

  // Runs each statement the way the components do: queries on a record set, the rest through
  // ExecuteSQL, all inside one transaction per connection as an export or import run holds it.
  void RunAll(const Statement* begin, const Statement* end) {
    // Both transactions are opened before the first statement because one table may switch between
    // the two databases from entry to entry, as the import does.
    m_productConn.BeginTrans();
    m_exchangeConn.BeginTrans();
    for (const Statement* s = begin; s != end; ++s) {
      CDatabase& conn = s->target == kProduct ? m_productConn : m_exchangeConn;
      try {
        if (IsQuery(s->sql)) {
          CRecordset rs(&conn);
          rs.Open(CRecordset::dynaset, s->sql);
          if (*s->first) {
            // An expected value needs a row. GetFieldValue raises past the last row, so the check
            // stops before it with the statement's own text as the message. ASSERT needs a
            // function that returns void, which RunAll is.
            ASSERT_FALSE(rs.IsEOF()) << s->sql;
            std::string v;
            rs.GetFieldValue(0, v);
            EXPECT_EQ(v, s->first) << s->sql;
          }
        } else {
          conn.ExecuteSQL(s->sql);
        }
      } catch (const CDBException& e) {
        ADD_FAILURE() << s->sql << "\n  sent as: " << conn.Adapt(s->sql) << "\n  " << e.m_strSqlState
                      << " " << e.m_strError;
        // Both are rolled back though only one connection failed, so that neither database keeps
        // half of a run that spans the two.
        m_productConn.Rollback();
        m_exchangeConn.Rollback();
        // Stops at the first error: later entries read rows that earlier ones insert, and those
        // are gone with the rollback.
        return;
      }
    }
    m_productConn.CommitTrans();
    m_exchangeConn.CommitTrans();
  }

  TestDb m_product, m_exchange;
  CDatabase m_productConn, m_exchangeConn;
};

TEST_P(StatementsTest, EveryStatementRunsAndRowsLandInTheirColumns) {
  RunAll(std::begin(kRecordsetQueries), std::end(kRecordsetQueries));
  RunAll(std::begin(kExportStatements), std::end(kExportStatements));
  RunAll(std::begin(kImportStatements), std::end(kImportStatements));
  // A failure in RunAll leaves only RunAll, not the test. The rows checked below may then not
  // exist, so the test ends here and the report shows just the statement that failed.
  if (HasFailure()) return;

  // Positional inserts: values follow the column order of the product tables.
  EXPECT_EQ(QueryRows(m_product, "select task_name, duration_units, percent_complete, notes, "
                                 "constraint_date, task_level from task where proj_id = 2 and task_id = 2"),
            (Rows{{"Site survey 'A'", "7", "100", "", "NULL", "2"}}));
  // From values(2,3,2,'FS',-2,0): task 3 follows task 2 with the lag of -2 that the export wrote
  // as LinkLag, and the last value lands in succ_id. Task and predecessor differ, so a swap of the
  // two columns would show.
  EXPECT_EQ(QueryRows(m_product, "select task_id, pred_id, pred_type, time_lag, succ_id from task_link "
                                 "where proj_id = 2"),
            (Rows{{"3", "2", "FS", "-2", "0"}}));
  // The confirmed flag is the ninth of thirteen values and is followed by two zeros, so a shift by
  // one column would show.
  EXPECT_EQ(QueryRows(m_product, "select res_id, confirmed_flag, assignment_date, assignedres_id "
                                 "from assignment where proj_id = 2"),
            (Rows{{"13", "1", "NULL", "0"}}));
  // Day 1 was inserted with three named columns, so date and notes stay NULL. Day 2 gave all seven
  // values by position: the third, NULL, is date, the sixth, 1, is working, and the seventh, 0,
  // lands in notes and reads back as 0, not NULL.
  EXPECT_EQ(QueryRows(m_product, "select day, date, working, notes from calendar_holidays where "
                                 "cal_id = 3 order by day"),
            (Rows{{"1", "NULL", "0", "NULL"}, {"2", "NULL", "1", "0"}}));
  // The percentages were written through CONVERT(smallint,...), a SQL Server form. Task 2's -3
  // shows that a signed argument gets through as well as a plain one; the order by unique id fixes
  // which row comes first.
  EXPECT_EQ(QueryRows(m_exchange, "select PercentComplete from task_information order by TaskUniqueID"),
            (Rows{{"100"}, {"-3"}}));
}

// Date-times written in the export's US form read back as the same moment on both back ends, through
// the typed binding and as the text that the import passes on.
class CExchangeProjectSet : public CRecordset {
 public:
  // The query lists the columns in the order they are bound, here three of the table's columns.
  // Each bind takes the address of a member, which then receives the value of the current row.
  explicit CExchangeProjectSet(CDatabase* db) : CRecordset(db) {
    SetTable("[dbo].[project_information]");
    BindLong("ProjectID", &m_id);
    BindDateTime("StartDate", &m_start);
    BindDateTime("FinishDate", &m_finish);
  }
  long m_id = 0;
  // m_finish starts at a date other than the default: the test's FinishDate is NULL, and a member
  // left untouched would then not equal CTime().
  CTime m_start, m_finish{2000, 1, 1, 0, 0, 0};
};

TEST_P(StatementsTest, ExportDatesReadBackAsWritten) {
  // The month comes first, so 03/07/1999 8:5:0 is 7 March, five past eight; read day first, it
  // would be 3 July and the check of m_start would fail.
  m_exchangeConn.ExecuteSQL("INSERT Project_Information(ProjectID,ProjectName,StartDate,FinishDate,"
                            "Subject,Version,DurationEnteredIn) VALUES(1,'p','03/07/1999 8:5:0',NULL,'s',1,7)");
  CExchangeProjectSet set(&m_exchangeConn);
  set.Open();
  ASSERT_FALSE(set.IsEOF());
  EXPECT_EQ(set.m_start, CTime(1999, 3, 7, 8, 5, 0));
  EXPECT_EQ(set.m_finish, CTime());
  set.Close();

  // The rendering the import reads goes back into a product date-time column unchanged.
  std::string rendered = QueryRows(m_exchange, "select startdate from project_information")[0][0];
  // Number 5 is free, as the sample's highest project is 1. The text goes between the quotes just
  // as it was read; on SQLite it may still be in the US form, on PostgreSQL in the server's own
  // form, and the product column has to take either.
  m_productConn.ExecuteSQL("insert into project (proj_id,proj_name,start_date,finish_date,cal_id,subject,"
                           "version,cost,cost_units,duration,duration_units,status,template)values(5,'q','" +
                           rendered + "',NULL,1,'s',1,0.0,'',0,'d',0,0)");
  std::string back = QueryRows(m_product, "select start_date from project where proj_id = 5")[0][0];
  CTime t;
  // Parsed and compared as a time because the two back ends need not give the same text for it.
  // The assertion comes first since t means nothing when the parse fails.
  ASSERT_TRUE(ParseDateTimeText(back, &t)) << back;
  EXPECT_EQ(t, CTime(1999, 3, 7, 8, 5, 0));
}

INSTANTIATE_TEST_SUITE_P(Backends, StatementsTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
