// A SQLite exchange database that another connection holds: the export waits for it as long as
// the data source's Timeout says and no longer, then fails with nothing written; a holder that
// lets go in time is waited for and the export goes through.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "export/export_result.h"
#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"
#include "tests/export/export_fixture.h"

namespace {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::exporting::Exporter;
using zemra::exporting::kExportDestinationFailed;
using zemra::exporting::kExportOk;
using zemra::test::Backend;
using zemra::test::CreateSchemaDb;
using zemra::test::CreateSqliteSchemaDb;
using zemra::test::QueryRows;
using zemra::schema::SchemaKind;

enum class Holder { kWriter, kReader };

struct BusyCase {
  const char* name;
  Holder holder;
  long timeoutMs;
  long releaseAfterMs;  // -1: only after the export has returned
  int result;
};

// A writer blocks the export's transaction from its start, a reader its commit; either way the
// time-out ends the wait with the code of the driver's own step (transaction start or end).
const BusyCase kCases[] = {
    {"WriterHoldsPastTheTimeout", Holder::kWriter, 1500, -1, kExportDestinationFailed},
    {"ReaderHoldsPastTheTimeout", Holder::kReader, 1500, -1, kExportDestinationFailed},
    {"WriterLetsGoInTime", Holder::kWriter, 20000, 300, kExportOk},
    {"ReaderLetsGoInTime", Holder::kReader, 20000, 300, kExportOk},
};

void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class ExportBusy : public testing::TestWithParam<BusyCase> {};

TEST_P(ExportBusy, WaitsForTheLockNoLongerThanTheTimeout) {
  const BusyCase& c = GetParam();
  ExportDbs dbs{CreateSchemaDb(Backend::kSqlite, SchemaKind::kProduct, true),
                CreateSqliteSchemaDb(SchemaKind::kExchange, c.timeoutMs)};
  const std::string before = DumpExchange(dbs.exchange);

  CDatabase holder;
  holder.OpenDataSource(dbs.exchange.Login());
  CRecordset held(&holder);
  if (c.holder == Holder::kWriter) {
    holder.BeginTrans();
    holder.ExecuteSQL("INSERT INTO calendars (CalendarUniqueID) VALUES(1000)");
  } else {
    holder.ExecuteSQL("BEGIN");  // a read transaction: its lock lasts until it ends
    held.Open(CRecordset::forwardOnly, "SELECT count(*) FROM project_information");
  }
  // The writer commits: it needs the export to hold no read lock while the export waits for it.
  auto letGo = [&] {
    held.Close();
    if (c.holder == Holder::kWriter)
      holder.CommitTrans();
    else
      holder.ExecuteSQL("COMMIT");
  };
  std::thread releaser;
  if (c.releaseAfterMs >= 0)
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.releaseAfterMs));
      letGo();
    });

  Exporter exporter;
  const int result = RunExportData(exporter, dbs, 1);
  const std::string after = DumpExchange(dbs.exchange);  // readers may read beside either holder
  if (releaser.joinable())
    releaser.join();
  else
    letGo();  // the export came back while the lock was still held
  EXPECT_EQ(result, c.result);
  if (c.result != kExportOk) {
    EXPECT_EQ(before, after);
  } else {
    EXPECT_EQ(QueryRows(dbs.exchange, "SELECT count(*) FROM project_information")[0][0], "1");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportBusy, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

}  // namespace
