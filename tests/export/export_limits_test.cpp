// Values at their limits and credentials that try to change the connection: a unique id that would
// leave the 32-bit range fails its step, a stored date that names no calendar day is exported as
// NULL, and a destination password cannot turn the run's one transaction off.
#include <gtest/gtest.h>

#include <string>

#include "export/export_result.h"
#include "tests/export/export_fixture.h"

namespace {

using zemra::exporting::Exporter;
using zemra::exporting::kExportCalendarIdFailed;
using zemra::exporting::kExportDestinationFailed;
using zemra::exporting::kExportProjectIdFailed;
using zemra::exporting::kExportResourceIdFailed;
using zemra::exporting::kExportTaskIdFailed;
using zemra::exporting::kExportWorkingTimeIdFailed;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;

class ExportLimits : public testing::TestWithParam<Backend> {};

TEST_P(ExportLimits, UniqueIdPastThe32BitRangeFailsItsStep) {
  struct Case {
    const char* table;
    const char* column;
    int code;
  } cases[] = {
      {"project_information", "ProjectID", kExportProjectIdFailed},
      {"task_information", "TaskUniqueID", kExportTaskIdFailed},
      {"resource_information", "ResourceUniqueID", kExportResourceIdFailed},
      {"calendars", "CalendarUniqueID", kExportCalendarIdFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    ExportDbs dbs = MakeExportDbs(GetParam(), true);
    const std::string column = c.column;
    Exec(dbs.exchange, std::string("INSERT INTO ") + c.table +
                           (column == "ProjectID" ? " (ProjectID) VALUES(2147483647)"
                                                  : " (ProjectID," + column + ") VALUES(7,2147483647)"));
    const std::string before = DumpExchange(dbs.exchange);
    Exporter exporter;
    EXPECT_EQ(c.code, RunExportData(exporter, dbs, 1));
    EXPECT_EQ(before, DumpExchange(dbs.exchange));
  }
}

TEST_P(ExportLimits, LastIdOfTheRangeIsStillGiven) {
  ExportDbs dbs = MakeExportDbs(GetParam(), true);
  Exec(dbs.exchange, "INSERT INTO project_information (ProjectID) VALUES(2147483646)");
  Exporter exporter;
  EXPECT_EQ(0, RunExportData(exporter, dbs, 1));
  EXPECT_EQ(QueryRows(dbs.exchange, "SELECT max(ProjectID) FROM project_information")[0][0],
            "2147483647");
}

// SQLite keeps whatever date text was stored; a server would refuse it, and with it the whole run.
TEST_P(ExportLimits, StoredDateThatIsNoCalendarDayIsExportedAsNull) {
  ExportDbs dbs{CreateSchemaDb(Backend::kSqlite, SchemaKind::kProduct, true),
                CreateSchemaDb(GetParam(), SchemaKind::kExchange)};
  Exec(dbs.product, "UPDATE project SET start_date='1999-02-30 08:00:00', finish_date='04/31/1999' "
                    "WHERE proj_id=1");
  Exec(dbs.product, "UPDATE task SET start_date='1999-02-29' WHERE proj_id=1");
  Exporter exporter;
  ASSERT_EQ(0, RunExportData(exporter, dbs, 1));
  EXPECT_EQ(QueryRows(dbs.exchange, "SELECT StartDate, FinishDate FROM project_information"),
            (std::vector<std::vector<std::string>>{{"NULL", "NULL"}}));
  EXPECT_EQ(QueryRows(dbs.exchange, "SELECT count(*) FROM task_information WHERE StartDate IS NOT NULL"),
            (std::vector<std::vector<std::string>>{{"0"}}));
  EXPECT_NE(QueryRows(dbs.exchange, "SELECT count(*) FROM task_information")[0][0], "0");
}

// "NoTXN=1" in a credential would make every insert commit at once: a run that fails in its last
// step must still leave the exchange database as it was.
TEST_P(ExportLimits, CredentialCannotTurnTheTransactionOff) {
  ExportDbs dbs = MakeExportDbs(GetParam(), true);
  Exec(dbs.exchange, "ALTER TABLE calendar_working_times RENAME COLUMN UniqueID TO gone");
  const std::string before = DumpExchange(dbs.exchange);
  const TestDb& p = dbs.product;
  const TestDb& x = dbs.exchange;
  Exporter exporter;
  for (const char* value : {"x;NoTXN=1;", "{x};NoTXN=1", " ;NoTXN=1"}) {
    SCOPED_TRACE(value);
    int viaPassword = exporter.ExportData(p.dsn, p.uid, p.pwd, x.dsn, x.uid, value, 1);
    int viaUser = exporter.ExportData(p.dsn, p.uid, p.pwd, x.dsn, value, x.pwd, 1);
    if (GetParam() == Backend::kSqlite) {  // the driver takes no user or password: the run goes on
      EXPECT_EQ(viaPassword, kExportWorkingTimeIdFailed);
      EXPECT_EQ(viaUser, kExportWorkingTimeIdFailed);
    } else {  // no such role or password: the exchange database does not open
      EXPECT_EQ(viaPassword, kExportDestinationFailed);
      EXPECT_EQ(viaUser, kExportDestinationFailed);
    }
    EXPECT_EQ(before, DumpExchange(dbs.exchange));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportLimits, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
