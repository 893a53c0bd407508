// Every RetVal the import gives, each provoked by real data or a real fault in a real database: the
// product database is left exactly as it was, and ZARareID and the report lists tell what happened.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "tests/import/import_db.h"

namespace {

using zemra::importing::Importer;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::Exec;
using zemra::test::TestDb;

// One row of the table: a fault and the complete outcome expected from it. The four text fields
// are compared whole, so each holds the exact list with a comma after every entry, such as "3,4,",
// and is empty when nothing should be listed.
struct RetValCase {
  const char* name;
  // May change the connection settings as well as the data, so it takes the whole ImportDbs by
  // reference.
  std::function<void(ImportDbs&)> provoke;  // runs on the small project and the seeded product
  int retVal;
  // -1 where the import stops before it has a project number, otherwise 8. CommitFails expects 8
  // too, although no such project remains in the product database.
  long projectNumber;
  const char* nullCal;
  const char* dupCal;
  const char* nullRes;
  const char* dupRes;
  // Stands last with a default, so that rows for both backends can leave it out.
  bool postgresOnly = false;
};

// The return value names the step that failed, but 11 is expected both for exceptions without
// working times and for a failed commit. The two resource range cases differ in which row fails:
// from 2147483646 the first new resource can still take 2147483647, and the second has no number
// left.
const RetValCase kCases[] = {
    {"ExchangeDoesNotOpen", [](ImportDbs& d) { d.exchange.dsn = "zemra_no_such_dsn"; }, 1, -1, "", "",
     "", ""},
    {"ProductDoesNotOpen", [](ImportDbs& d) { d.product.dsn = "zemra_no_such_dsn"; }, 2, -1, "", "", "",
     ""},
    {"ProductPasswordWrong", [](ImportDbs& d) { d.product.pwd += "x"; }, 2, -1, "", "", "", "", true},
    {"CalendarTableMissing", [](ImportDbs& d) { Exec(d.exchange, "DROP TABLE calendars"); }, 4, -1, "",
     "", "", ""},
    {"CalendarUnnamed",
     [](ImportDbs& d) {
       // A name of blanks counts as no name, and the list shows the CalendarUniqueID, here 5.
       Exec(d.exchange, "UPDATE calendars SET CalendarUniqueID=5, CalendarName='  '");
       // A named calendar after the nameless one does not rescue the import: 86 is still expected.
       InsertRow(d.exchange, "calendars", CalendarRow(6, "Night"));
     },
     86, -1, "5,", "", "", ""},
    {"CalendarNameTaken", [](ImportDbs& d) { Exec(d.product, "UPDATE calendar SET cal_name='Standard'"); },
     87, -1, "", "Standard,", "", ""},
    {"ProjectVersionEmpty",
     [](ImportDbs& d) { Exec(d.exchange, "UPDATE project_information SET Version=NULL"); }, 5, 8, "", "",
     "", ""},
    {"ProjectTableMissing", [](ImportDbs& d) { Exec(d.exchange, "DROP TABLE project_information"); }, 5,
     -1, "", "", "", ""},
    {"WorkingDayEmpty",
     [](ImportDbs& d) { Exec(d.exchange, "UPDATE calendar_working_times SET DayofWeek=NULL WHERE UniqueID=4"); },
     6, 8, "", "", "", ""},
    {"ExceptionWithoutWorkingTimes",
     [](ImportDbs& d) { Exec(d.exchange, "UPDATE calendar_exceptions SET CalendarUniqueID=99"); }, 11, 8,
     "", "", "", ""},
    {"ResourceRateEmpty",
     [](ImportDbs& d) { Exec(d.exchange, "UPDATE resource_information SET StandardRate=NULL WHERE ResourceID=9"); },
     7, 8, "", "", "", ""},
    {"ResourceUnnamed",
     [](ImportDbs& d) {
       InsertRow(d.exchange, "resource_information", ResourceRow(3, 3, ""));
       // A lone tab is trimmed away, so this row is nameless like the one before it.
       InsertRow(d.exchange, "resource_information", ResourceRow(4, 4, "\t"));
       // The reserved unique id keeps this nameless row out of the check, so 6 is missing from the
       // expected "3,4,".
       InsertRow(d.exchange, "resource_information", ResourceRow(-65535, 6, ""));
     },
     46, 8, "", "", "3,4,", ""},
    {"ResourceNameTaken", [](ImportDbs& d) { Exec(d.product, "UPDATE resource SET res_name='Bob'"); }, 47,
     8, "", "", "", "Bob,"},
    {"TaskCostEmpty",
     [](ImportDbs& d) { Exec(d.exchange, "UPDATE task_information SET Cost=NULL WHERE TaskID=3"); }, 8, 8,
     "", "", "", ""},
    {"LinkLagEmpty", [](ImportDbs& d) { Exec(d.exchange, "UPDATE task_dependencies SET LinkLag=NULL"); },
     9, 8, "", "", "", ""},
    {"AssignmentConfirmedEmpty",
     [](ImportDbs& d) { Exec(d.exchange, "UPDATE assignment_information SET Confirmed=NULL"); }, 10, 8, "",
     "", "", ""},
    // Numbers are 32-bit: one that would pass 2147483647 fails its step, never wraps.
    {"ProjectNumberPastTheRange",
     [](ImportDbs& d) { Exec(d.product, "UPDATE project SET proj_id=2147483647"); }, 5, -1, "", "", "",
     ""},
    {"CalendarNumberPastTheRange",
     [](ImportDbs& d) { Exec(d.product, "UPDATE calendar SET cal_id=2147483647"); }, 4, -1, "", "", "",
     ""},
    {"ResourceNumberPastTheRange",
     [](ImportDbs& d) { Exec(d.product, "UPDATE resource SET res_id=2147483647"); }, 7, 8, "", "", "",
     ""},
    {"SecondResourceNumberPastTheRange",
     [](ImportDbs& d) { Exec(d.product, "UPDATE resource SET res_id=2147483646"); }, 7, 8, "", "", "",
     ""},
    // A constraint checked only at commit: everything up to the commit succeeds.
    {"CommitFails",
     [](ImportDbs& d) {
       Exec(d.product,
            "CREATE FUNCTION zemra_refuse() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$");
       // INITIALLY DEFERRED holds the exception back until the commit. An immediate trigger would
       // make the task insert itself fail, and that step has its own value, 8.
       Exec(d.product,
            "CREATE CONSTRAINT TRIGGER zemra_refuse_task AFTER INSERT ON task DEFERRABLE INITIALLY "
            "DEFERRED FOR EACH ROW EXECUTE FUNCTION zemra_refuse()");
     },
     11, 8, "", "", "", "", true},
};

// gtest names a case by its name instead of its bytes.
void PrintTo(const RetValCase& c, std::ostream* os) { *os << c.name; }

class ImportRetVal : public testing::TestWithParam<std::tuple<Backend, RetValCase>> {};

TEST_P(ImportRetVal, LeavesTheProductDatabaseAsItWas) {
  const auto& [backend, c] = GetParam();
  if (c.postgresOnly && backend != Backend::kPostgres) GTEST_SKIP() << "needs PostgreSQL";
  ImportDbs dbs = CreateImportDbs(backend);
  WriteSmallProject(dbs.exchange);
  SeedProduct(dbs.product);
  // Copied before provoke runs, because some cases overwrite the dsn or password in dbs.product
  // and the snapshots must still reach the real database.
  const TestDb realProduct = dbs.product;
  c.provoke(dbs);
  // Taken after provoke, since several cases edit the product data themselves; only changes made
  // by the import may show up as a difference.
  auto before = ProductSnapshot(realProduct);

  Importer importer;
  EXPECT_EQ(Import(importer, dbs), c.retVal);
  EXPECT_EQ(importer.ZARareID(), c.projectNumber);
  EXPECT_EQ(importer.NullCalName(), c.nullCal);
  EXPECT_EQ(importer.DupCalName(), c.dupCal);
  EXPECT_EQ(importer.NullResName(), c.nullRes);
  EXPECT_EQ(importer.DupResName(), c.dupRes);
  EXPECT_EQ(ProductSnapshot(realProduct), before);
}

// Adds the backend because each case runs once per backend and gtest needs unique names, for
// example CalendarUnnamed_Sqlite.
std::string CaseName(const testing::TestParamInfo<std::tuple<Backend, RetValCase>>& info) {
  const auto& [backend, c] = info.param;
  return std::string(c.name) + "_" + (backend == Backend::kSqlite ? "Sqlite" : "Postgres");
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportRetVal,
                         testing::Combine(testing::ValuesIn(AllBackends()), testing::ValuesIn(kCases)),
                         CaseName);

class ImportReports : public testing::TestWithParam<Backend> {};

// The report lists keep the entries of every call on one object; ZARareID starts again at -1.
TEST_P(ImportReports, ListsGrowAcrossCallsOnOneObject) {
  ImportDbs dbs = CreateImportDbs(GetParam());
  WriteSmallProject(dbs.exchange);
  SeedProduct(dbs.product);
  Exec(dbs.product, "UPDATE resource SET res_name='Ann'");
  Importer importer;
  EXPECT_EQ(Import(importer, dbs), 47);
  // Frees the name Ann again, so the second call adds only Bob to the list.
  Exec(dbs.product, "UPDATE resource SET res_name='Bob'");
  EXPECT_EQ(Import(importer, dbs), 47);
  EXPECT_EQ(importer.DupResName(), "Ann,Bob,");
  // The resource is still called Bob, but the calendar check comes first and ends the call, so Bob
  // is not listed a second time.
  Exec(dbs.product, "UPDATE calendar SET cal_name='Standard'");
  EXPECT_EQ(Import(importer, dbs), 87);
  EXPECT_EQ(importer.ZARareID(), -1);
  EXPECT_EQ(importer.DupResName(), "Ann,Bob,");
  EXPECT_EQ(importer.DupCalName(), "Standard,");
}

// After a duplicate, later named rows are still checked and listed but none is written; once a
// nameless row is seen later rows are listed only when nameless too; 46 wins over 47.
TEST_P(ImportReports, NamelessAndDuplicateRowsAfterTheFirstProblem) {
  ImportDbs dbs = CreateImportDbs(GetParam());
  WriteSmallProject(dbs.exchange);
  SeedProduct(dbs.product);
  // Matches a resource already in the product database once trimmed, and is listed in its trimmed
  // form.
  InsertRow(dbs.exchange, "resource_information", ResourceRow(3, 12, " Zed "));
  // Collides with the small project's own Ann, read earlier in the same import.
  InsertRow(dbs.exchange, "resource_information", ResourceRow(4, 13, "Ann"));
  InsertRow(dbs.exchange, "resource_information", ResourceRow(5, 14, "Cy"));
  Importer importer;
  EXPECT_EQ(Import(importer, dbs), 47);
  EXPECT_EQ(importer.DupResName(), "Zed,Ann,");

  InsertRow(dbs.exchange, "resource_information", ResourceRow(6, 15, ""));
  // Its name is taken, but it follows the nameless row 15 and so is not listed.
  InsertRow(dbs.exchange, "resource_information", ResourceRow(7, 16, "Zed"));
  InsertRow(dbs.exchange, "resource_information", ResourceRow(8, 17, ""));
  EXPECT_EQ(Import(importer, dbs), 46);
  EXPECT_EQ(importer.NullResName(), "15,17,");
  // The first two entries are from the first call; the second call meets the same two duplicates
  // before it reaches row 15.
  EXPECT_EQ(importer.DupResName(), "Zed,Ann,Zed,Ann,");
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportReports, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
