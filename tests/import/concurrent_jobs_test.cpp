// Eight exports and eight imports at once, each on connections of its own, into one exchange
// database and from/into one product database: every job commits, no two take the same number, and
// every project each one wrote is whole (as many rows in every table as one job alone writes).
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "export/exporter.h"
#include "import/importer.h"
#include "tests/import/import_db.h"

namespace {

using zemra::exporting::Exporter;
using zemra::importing::Importer;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::test::WithBusyTimeout;
using zemra::schema::SchemaKind;

constexpr int kJobsOfEachKind = 8;
constexpr int kRounds = 3;
constexpr long kSampleProject = 1;

// Exchange project p with names of its own (an import refuses calendar and resource names that the
// product database holds already) and unique ids that no other written project uses.
void WriteExchangeProject(const TestDb& x, int p) {
  const std::string tag = std::to_string(p);
  const int u = p * 100;
  InsertRow(x, "project_information", ProjectRow(p));
  InsertRow(x, "calendars", CalendarRow(u + 1, "Cal " + tag, p));
  for (int day = 1; day <= 7; ++day)
    InsertRow(x, "calendar_working_times", WorkRow(u + day, u + 1, day, day % 6 == 1 ? 0 : 1, p));
  InsertRow(x, "calendar_exceptions", ExceptionRow(u + 1, u + 1, 0, p));
  InsertRow(x, "resource_information", ResourceRow(u + 1, 5, "Ann " + tag, p));
  InsertRow(x, "resource_information", ResourceRow(u + 2, 9, "Bob " + tag, p));
  InsertRow(x, "task_information", TaskRow(u + 11, 1, "Survey", p));
  InsertRow(x, "task_information", TaskRow(u + 12, 2, "Deck", p));
  InsertRow(x, "task_dependencies", LinkRow(u + 1, u + 11, u + 12, 1, p));
  InsertRow(x, "assignment_information", AssignmentRow(u + 1, u + 11, u + 1, p));
  InsertRow(x, "assignment_information", AssignmentRow(u + 2, u + 12, u + 2, p));
}

// Table and its number column, whose values each job hands out as "largest + 1".
struct Numbered {
  const char* table;
  const char* column;
};

const Numbered kExchangeNumbers[] = {
    {"project_information", "projectid"},     {"task_information", "taskuniqueid"},
    {"resource_information", "resourceuniqueid"}, {"assignment_information", "assignmentuniqueid"},
    {"task_dependencies", "dependencyuniqueid"}, {"calendars", "calendaruniqueid"},
    {"calendar_exceptions", "uniqueid"},       {"calendar_working_times", "uniqueid"},
    {"task_percent_complete", "uniqueid"},
};
const Numbered kProductNumbers[] = {
    {"project", "proj_id"}, {"calendar", "cal_id"}, {"resource", "res_id"}};

// The rows of one exported exchange project, table by table. Resources are left out: an export
// copies every product resource, and the imports running beside it add some.
std::vector<std::string> ExchangeShape(const TestDb& x, const std::string& projectId) {
  std::vector<std::string> counts;
  for (const Numbered& n : kExchangeNumbers)
    if (std::string(n.table) != "resource_information")
      counts.push_back(QueryRows(x, std::string("SELECT count(*) FROM ") + n.table +
                                        " WHERE projectid=" + projectId)[0][0]);
  return counts;
}

// The rows of one imported product project: its tasks, links, assignments and its calendar's days.
std::vector<std::string> ProductShape(const TestDb& p, const std::string& projId) {
  std::vector<std::string> counts;
  for (const char* table : {"task", "task_link", "assignment", "progress"})
    counts.push_back(
        QueryRows(p, std::string("SELECT count(*) FROM ") + table + " WHERE proj_id=" + projId)[0][0]);
  for (const char* table : {"calendar_work", "calendar_holidays", "calendar"})
    counts.push_back(QueryRows(p, std::string("SELECT count(*) FROM ") + table +
                                      " WHERE cal_id=(SELECT cal_id FROM project WHERE proj_id=" +
                                      projId + ")")[0][0]);
  return counts;
}

void ExpectNoDuplicates(const TestDb& db, const Numbered* begin, const Numbered* end) {
  for (const Numbered* n = begin; n != end; ++n) {
    EXPECT_TRUE(QueryRows(db, std::string("SELECT ") + n->column + " FROM " + n->table + " GROUP BY " +
                                  n->column + " HAVING count(*) > 1")
                    .empty())
        << n->table << "." << n->column;
  }
}

class ConcurrentJobs : public testing::TestWithParam<Backend> {};

TEST_P(ConcurrentJobs, TakeNoNumberTwiceAndLeaveNoPartialProject) {
  const TestDb exchange = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
  const TestDb product = CreateSchemaDb(GetParam(), SchemaKind::kProduct, true);
  const int sourceProjects = 1 + kRounds * kJobsOfEachKind;
  for (int p = 1; p <= sourceProjects; ++p) WriteExchangeProject(exchange, p);

  // One job of each kind alone gives the shape every concurrent one must have.
  Exporter soloExporter;
  ASSERT_EQ(soloExporter.ExportData(product.dsn, product.uid, product.pwd, exchange.dsn, exchange.uid,
                                    exchange.pwd, kSampleProject),
            0);
  const std::string soloExport = std::to_string(sourceProjects + 1);
  const std::vector<std::string> exportShape = ExchangeShape(exchange, soloExport);
  Importer soloImporter;
  ASSERT_EQ(soloImporter.ImportToORLO(exchange.dsn, exchange.uid, exchange.pwd, product.dsn, product.uid,
                                      product.pwd, 1),
            0);
  const std::vector<std::string> importShape =
      ProductShape(product, std::to_string(soloImporter.ZARareID()));

  int nextSource = 2;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int> exportResults(kJobsOfEachKind, -1), importResults(kJobsOfEachKind, -1);
    std::vector<long> importedIds(kJobsOfEachKind, -1);
    std::vector<std::thread> jobs;
    for (int i = 0; i < kJobsOfEachKind; ++i) {
      jobs.emplace_back([&, i] {
        Exporter exporter;
        exportResults[static_cast<size_t>(i)] =
            exporter.ExportData(product.dsn, product.uid, product.pwd, exchange.dsn, exchange.uid,
                                exchange.pwd, kSampleProject);
      });
      const long source = nextSource++;
      jobs.emplace_back([&, i, source] {
        Importer importer;
        importResults[static_cast<size_t>(i)] = importer.ImportToORLO(
            exchange.dsn, exchange.uid, exchange.pwd, product.dsn, product.uid, product.pwd, source);
        importedIds[static_cast<size_t>(i)] = importer.ZARareID();
      });
    }
    for (std::thread& job : jobs) job.join();

    for (int i = 0; i < kJobsOfEachKind; ++i) {
      EXPECT_EQ(exportResults[static_cast<size_t>(i)], 0) << "export " << i;
      EXPECT_EQ(importResults[static_cast<size_t>(i)], 0) << "import " << i;
      if (importResults[static_cast<size_t>(i)] == 0) {
        EXPECT_EQ(ProductShape(product, std::to_string(importedIds[static_cast<size_t>(i)])), importShape)
            << "imported project " << importedIds[static_cast<size_t>(i)];
      }
    }
    ExpectNoDuplicates(exchange, std::begin(kExchangeNumbers), std::end(kExchangeNumbers));
    ExpectNoDuplicates(product, std::begin(kProductNumbers), std::end(kProductNumbers));
    // Every exported project is whole; the ones written before the round are as they were.
    const auto exported = QueryRows(
        exchange, "SELECT projectid FROM project_information WHERE projectid > " + soloExport);
    EXPECT_EQ(exported.size(), static_cast<size_t>((round + 1) * kJobsOfEachKind));
    for (const auto& row : exported) EXPECT_EQ(ExchangeShape(exchange, row[0]), exportShape) << row[0];
    EXPECT_EQ(ExchangeShape(exchange, soloExport), exportShape);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ConcurrentJobs, testing::ValuesIn(AllBackends()), BackendName);

// The rows of every numbered table of db.
std::vector<std::string> TableCounts(const TestDb& db, const Numbered* begin, const Numbered* end) {
  std::vector<std::string> counts;
  for (const Numbered* n = begin; n != end; ++n)
    counts.push_back(QueryRows(db, std::string("SELECT count(*) FROM ") + n->table)[0][0]);
  return counts;
}

// A job runs one statement while it holds the writer lock: the observer of it is kept waiting.
struct WaitCase {
  const char* name;
  bool exports;  // else imports
  int timedOutResult;
};

const WaitCase kWaitCases[] = {
    {"Export", true, 2},   // its transaction could not begin, as on a busy SQLite file
    {"Import", false, 11},
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class JobWait : public testing::TestWithParam<WaitCase> {};

// PostgreSQL has lock waits of its own; SQLite's busy wait has its own tests with the export.
TEST_P(JobWait, WaitsForAnotherJobNoLongerThanTheTimeoutAndWritesNothing) {
  const WaitCase& c = GetParam();
  const TestDb exchange = CreateSchemaDb(Backend::kPostgres, SchemaKind::kExchange);
  const TestDb product = CreateSchemaDb(Backend::kPostgres, SchemaKind::kProduct, true);
  WriteExchangeProject(exchange, 1);
  WriteExchangeProject(exchange, 2);
  const TestDb& target = c.exports ? exchange : product;
  const Numbered* begin = c.exports ? std::begin(kExchangeNumbers) : std::begin(kProductNumbers);
  const Numbered* end = c.exports ? std::end(kExchangeNumbers) : std::end(kProductNumbers);
  const std::vector<std::string> before = TableCounts(target, begin, end);

  std::promise<void> holding, letGo;
  std::shared_future<void> released = letGo.get_future().share();
  bool held = false;
  // The first maximum query comes after the lock is taken: the job holds it there.
  auto hold = [&](const std::string& sql) {
    if (held || sql.find("max(") == std::string::npos) return;
    held = true;
    holding.set_value();
    released.wait();
  };
  auto quiet = [](const std::string&) {};
  Exporter firstExport, secondExport;
  Importer firstImport, secondImport;
  std::function<int(bool first)> run;
  if (c.exports) {
    firstExport.ObserveStatements(quiet, hold);
    run = [&](bool first) {
      const TestDb to = first ? exchange : WithBusyTimeout(exchange, 1000);
      return (first ? firstExport : secondExport)
          .ExportData(product.dsn, product.uid, product.pwd, to.dsn, to.uid, to.pwd, kSampleProject);
    };
  } else {
    firstImport.ObserveStatements(quiet, hold);
    run = [&](bool first) {
      const TestDb to = first ? product : WithBusyTimeout(product, 1000);
      return (first ? firstImport : secondImport)
          .ImportToORLO(exchange.dsn, exchange.uid, exchange.pwd, to.dsn, to.uid, to.pwd, first ? 1 : 2);
    };
  }
  std::future<int> first = std::async(std::launch::async, run, true);
  holding.get_future().wait();
  const int second = run(false);
  const std::vector<std::string> whileHeld = TableCounts(target, begin, end);
  letGo.set_value();
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second, c.timedOutResult);
  EXPECT_EQ(whileHeld, before);  // the first job had not committed, the second wrote nothing
  EXPECT_NE(TableCounts(target, begin, end), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobWait, testing::ValuesIn(kWaitCases),
                         [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

}  // namespace
