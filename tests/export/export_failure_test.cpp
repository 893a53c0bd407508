// Every failing result code, each provoked by a real fault in a real database, and what a failed
// run leaves: the exchange database exactly as it was, and an Exporter that runs normally after.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <tuple>

#include "export/export_result.h"
#include "tests/export/export_fixture.h"

namespace {

using zemra::exporting::Exporter;
using zemra::exporting::kExportExceptionInsertFailed;
using zemra::exporting::kExportExceptionOpenFailed;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;

// Breaks one thing at a time in real databases, runs the export and compares a text dump of the
// exchange database from before the run with one from after it. The table-driven suite covers the
// faults of single steps on both back ends; the driver suite covers data sources that do not open
// and an exception that is no database error; the server suite needs PostgreSQL for failing
// commits and lost connections. The dump has to be taken after the fault is set up and before the
// run, so that it shows only what the run did. Outside the table-driven suite, the tests also
// remove the fault and reuse the same Exporter to show that it still works.
enum class Fault { kDropProductTable, kRenameExchangeColumn, kRefuseExchangeInsert };

// The fault decides which database the table is in: the product database for a drop, the exchange
// database for a rename or a refused insert.
struct FaultCase {
  int code;
  Fault fault;
  const char* table;
  const char* column;  // for kRenameExchangeColumn
};

// Codes come in threes for each step: reading the product table, opening the exchange table,
// inserting into it. For tasks that is 6, 7 and 8, so the remainder of the code divided by 3
// matches the fault: 0 drop, 1 rename, 2 refuse. A new step needs all three rows.
const FaultCase kCases[] = {
    {3, Fault::kDropProductTable, "project", ""},
    {4, Fault::kRenameExchangeColumn, "project_information", "ProjectID"},
    {5, Fault::kRefuseExchangeInsert, "project_information", ""},
    {6, Fault::kDropProductTable, "task", ""},
    {7, Fault::kRenameExchangeColumn, "task_information", "TaskUniqueID"},
    {8, Fault::kRefuseExchangeInsert, "task_information", ""},
    {9, Fault::kDropProductTable, "resource", ""},
    {10, Fault::kRenameExchangeColumn, "resource_information", "ResourceUniqueID"},
    {11, Fault::kRefuseExchangeInsert, "resource_information", ""},
    {12, Fault::kDropProductTable, "assignment", ""},
    {13, Fault::kRenameExchangeColumn, "assignment_information", "AssignmentUniqueID"},
    {14, Fault::kRefuseExchangeInsert, "assignment_information", ""},
    {15, Fault::kDropProductTable, "task_link", ""},
    {16, Fault::kRenameExchangeColumn, "task_dependencies", "DependencyUniqueID"},
    {17, Fault::kRefuseExchangeInsert, "task_dependencies", ""},
    {18, Fault::kDropProductTable, "calendar", ""},
    {19, Fault::kRenameExchangeColumn, "calendars", "CalendarUniqueID"},
    {20, Fault::kRefuseExchangeInsert, "calendars", ""},
    {21, Fault::kDropProductTable, "calendar_holidays", ""},
    {22, Fault::kRenameExchangeColumn, "calendar_exceptions", "UniqueID"},
    {23, Fault::kRefuseExchangeInsert, "calendar_exceptions", ""},
    {24, Fault::kDropProductTable, "calendar_work", ""},
    {25, Fault::kRenameExchangeColumn, "calendar_working_times", "UniqueID"},
    {26, Fault::kRefuseExchangeInsert, "calendar_working_times", ""},
    {27, Fault::kDropProductTable, "progress", ""},
    {28, Fault::kRenameExchangeColumn, "task_percent_complete", "UniqueID"},
    {29, Fault::kRefuseExchangeInsert, "task_percent_complete", ""},
};

// A trigger that refuses every insert into table (a row-level error inside the run's transaction).
void RefuseInserts(const TestDb& db, const std::string& table, bool atCommit = false) {
  // SQLite takes no account of atCommit: its trigger refuses the insert at once. ABORT undoes the
  // statement but leaves the transaction open, so ending it is still up to the export.
  if (db.backend == Backend::kSqlite) {
    Exec(db, "CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    return;
  }
  // The function body is itself a quoted literal, hence the doubled quotes. OR REPLACE lets
  // several tables of one database share the function.
  Exec(db, "CREATE OR REPLACE FUNCTION zemra_refuse() RETURNS trigger LANGUAGE plpgsql AS "
           "'BEGIN RAISE EXCEPTION ''refused''; END'");
  // A deferred constraint trigger fires at COMMIT, so every insert succeeds and the error appears
  // only when the transaction ends.
  if (atCommit)
    Exec(db, "CREATE CONSTRAINT TRIGGER refuse_" + table + " AFTER INSERT ON " + table +
                 " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION zemra_refuse()");
  else
    Exec(db, "CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
                 " FOR EACH ROW EXECUTE FUNCTION zemra_refuse()");
}

// PostgreSQL names a trigger together with its table, while SQLite's DROP TRIGGER takes no ON
// clause. The shared function stays behind.
void DropRefusal(const TestDb& db, const std::string& table) {
  Exec(db, "DROP TRIGGER refuse_" + table + (db.backend == Backend::kPostgres ? " ON " + table : ""));
}

// BackendName expects a GoogleTest parameter record, so the back end is wrapped in one with a
// dummy index. The code makes the name unique within a back end, for example "_Code14" after the
// back end's name.
std::string CaseName(const testing::TestParamInfo<std::tuple<Backend, FaultCase>>& info) {
  return BackendName(testing::TestParamInfo<Backend>(std::get<0>(info.param), 0)) + "_Code" +
         std::to_string(std::get<1>(info.param).code);
}

class ExportFailure : public testing::TestWithParam<std::tuple<Backend, FaultCase>> {};

TEST_P(ExportFailure, ReturnsItsCodeAndLeavesTheExchangeAsItWas) {
  const Backend backend = std::get<0>(GetParam());
  const FaultCase& c = std::get<1>(GetParam());
  ExportDbs dbs = MakeExportDbs(backend, true);
  Exporter exporter;
  ASSERT_EQ(0, RunExportData(exporter, dbs, 1));  // rows already there must survive untouched

  // The fault comes after the good run, which needs the schema intact to leave its rows.
  switch (c.fault) {
    case Fault::kDropProductTable:
      Exec(dbs.product, std::string("DROP TABLE ") + c.table);
      break;
    case Fault::kRenameExchangeColumn:
      // Renaming keeps the rows, and the dump selects * without naming columns, so the table can
      // still be compared.
      Exec(dbs.exchange, std::string("ALTER TABLE ") + c.table + " RENAME COLUMN " + c.column +
                             " TO gone");
      break;
    case Fault::kRefuseExchangeInsert:
      RefuseInserts(dbs.exchange, c.table);
      break;
  }
  const std::string before = DumpExchange(dbs.exchange);
  EXPECT_EQ(c.code, RunExportData(exporter, dbs, 1));
  EXPECT_EQ(before, DumpExchange(dbs.exchange));
}

INSTANTIATE_TEST_SUITE_P(Codes, ExportFailure,
                         testing::Combine(testing::ValuesIn(AllBackends()), testing::ValuesIn(kCases)),
                         CaseName);

class ExportDriverFailure : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { m_dbs = MakeExportDbs(GetParam(), true); }
  ExportDbs m_dbs;
};

// A source that does not open gives 1, a destination that does not open gives 2; the other side is
// valid each time, so the code can have only one cause.
TEST_P(ExportDriverFailure, DataSourcesThatDoNotOpen) {
  Exporter exporter;
  const TestDb& p = m_dbs.product;
  const TestDb& x = m_dbs.exchange;
  // No export has run yet, so this is the dump of the freshly created exchange database.
  const std::string empty = DumpExchange(x);
  EXPECT_EQ(1, exporter.ExportData("zemra_no_such_dsn", "", "", x.dsn, x.uid, x.pwd, 1));
  EXPECT_EQ(2, exporter.ExportData(p.dsn, p.uid, p.pwd, "zemra_no_such_dsn", "", "", 1));
  if (GetParam() == Backend::kPostgres) {  // SQLite has no passwords to get wrong
    EXPECT_EQ(1, exporter.ExportData(p.dsn, p.uid, p.pwd + "x", x.dsn, x.uid, x.pwd, 1));
    EXPECT_EQ(2, exporter.ExportData(p.dsn, p.uid, p.pwd, x.dsn, x.uid, x.pwd + "x", 1));
  }
  EXPECT_EQ(empty, DumpExchange(x));
  EXPECT_EQ(0, RunExportData(exporter, m_dbs, 1));
}

TEST_P(ExportDriverFailure, AnythingButADatabaseErrorRollsBackAndGives2) {
  Exporter exporter;
  const std::string empty = DumpExchange(m_dbs.exchange);
  // Memory running out half-way through the calendar: nothing of the run may be committed.
  exporter.ObserveStatements(nullptr, [](const std::string& sql) {
    // Matches the start of the text that the exporter passes to its observer, which has no INTO.
    // If that text changed, nothing would be thrown, the run would return 0 and the check below
    // would fail.
    if (sql.rfind("INSERT calendar_exceptions", 0) == 0) throw std::bad_alloc();
  });
  EXPECT_EQ(2, RunExportData(exporter, m_dbs, 1));
  EXPECT_EQ(empty, DumpExchange(m_dbs.exchange));
  EXPECT_TRUE(exporter.HoldsNothing());

  // Without this the observer would throw again in the next run.
  exporter.ObserveStatements(nullptr, nullptr);
  EXPECT_EQ(0, RunExportData(exporter, m_dbs, 1));
  EXPECT_EQ(7u, QueryRows(m_dbs.exchange, "SELECT * FROM task_information").size());
}

// Faults that need a server: a commit refused by a deferred constraint, connections that break.
class ExportServerFailure : public ExportDriverFailure {};

TEST_P(ExportServerFailure, CommitThatFailsGives2) {
  // The refusal waits for COMMIT, so the run gets through all its inserts and gives the code 2
  // instead of an insert code.
  RefuseInserts(m_dbs.exchange, "calendars", /*atCommit=*/true);
  const std::string empty = DumpExchange(m_dbs.exchange);
  Exporter exporter;
  EXPECT_EQ(2, RunExportData(exporter, m_dbs, 1));
  EXPECT_EQ(empty, DumpExchange(m_dbs.exchange));
  DropRefusal(m_dbs.exchange, "calendars");
  EXPECT_EQ(0, RunExportData(exporter, m_dbs, 1));
}

// The exchange connection dies under the run (its own backend ends inside an insert): the insert
// fails, the driver's rollback has nothing left to end, and the server has discarded the work.
TEST_P(ExportServerFailure, ExchangeConnectionLostMidRunKeepsNothing) {
  Exec(m_dbs.exchange,
       "CREATE FUNCTION zemra_hang_up() RETURNS trigger LANGUAGE plpgsql AS "
       "'BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END'");
  Exec(m_dbs.exchange, "CREATE TRIGGER hang_up BEFORE INSERT ON calendar_exceptions FOR EACH ROW "
                       "EXECUTE FUNCTION zemra_hang_up()");
  const std::string empty = DumpExchange(m_dbs.exchange);
  Exporter exporter;
  EXPECT_EQ(kExportExceptionInsertFailed, RunExportData(exporter, m_dbs, 1));
  EXPECT_EQ(empty, DumpExchange(m_dbs.exchange));
  Exec(m_dbs.exchange, "DROP TRIGGER hang_up ON calendar_exceptions");
  EXPECT_EQ(0, RunExportData(exporter, m_dbs, 1));
}

// The product connection is cut between two steps (from the exchange side, while the run inserts
// its calendar): the next product read fails and the run reports that step's code, with nothing
// committed.
TEST_P(ExportServerFailure, ProductConnectionLostMidRunFailsTheNextRead) {
  // Asked before the run, because the trigger needs the name as fixed text; at() throws if no row
  // comes back.
  const std::string productDb = QueryRows(m_dbs.product, "SELECT current_database()").at(0).at(0);
  // Ends every session on the product database. The trigger itself runs in a session on the
  // exchange database, so it survives, and RETURN NEW lets the calendar insert succeed; the
  // failure therefore falls on the next product read, that of the calendar exceptions.
  Exec(m_dbs.exchange,
       "CREATE FUNCTION zemra_cut_product() RETURNS trigger LANGUAGE plpgsql AS "
       "'BEGIN PERFORM pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ''" +
           productDb + "''; RETURN NEW; END'");
  Exec(m_dbs.exchange, "CREATE TRIGGER cut_product BEFORE INSERT ON calendars FOR EACH ROW "
                       "EXECUTE FUNCTION zemra_cut_product()");
  const std::string empty = DumpExchange(m_dbs.exchange);
  Exporter exporter;
  EXPECT_EQ(kExportExceptionOpenFailed, RunExportData(exporter, m_dbs, 1));
  EXPECT_EQ(empty, DumpExchange(m_dbs.exchange));
  Exec(m_dbs.exchange, "DROP TRIGGER cut_product ON calendars");
  EXPECT_EQ(0, RunExportData(exporter, m_dbs, 1));
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportDriverFailure, testing::ValuesIn(AllBackends()),
                         BackendName);
// PostgreSQL only: the tests use plpgsql, pg_terminate_backend and deferred triggers. The tests of
// the base fixture are not repeated here, since GoogleTest registers them under their own suite.
INSTANTIATE_TEST_SUITE_P(Server, ExportServerFailure, testing::Values(Backend::kPostgres),
                         BackendName);

}  // namespace
