// Export benchmark: a generated product project (scale 1: 20 000 tasks, 40 000 assignments, 20 000
// links, 200 resources, a full calendar) exported SQLite to SQLite and PostgreSQL to PostgreSQL.
// Reports exchange rows per second, the ratio of a raw baseline's time to the export's (goal at
// least 0.8) and time(4N)/time(N) (goal at most 4.5). The baseline replays the very maximum queries
// and inserts the export sent, through the same driver and database layer, without the Exporter.
// Needs the databases of scripts/test-db; bench/export/run.sh sets them up.
//
//   zemra_export_bench [--backend sqlite|postgres] [--scale S] [--rounds R]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/export/product_generator.h"
#include "export/exporter.h"
#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"
#include "tests/support/test_db.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

long CountExchange(const TestDb& db) {
  long total = 0;
  for (const char* table : {"project_information", "task_information", "resource_information",
                            "assignment_information", "task_dependencies", "calendars",
                            "calendar_exceptions", "calendar_working_times", "task_percent_complete"})
    total += std::atol(QueryRows(db, std::string("SELECT count(*) FROM ") + table)[0][0].c_str());
  return total;
}

// The exchange side of an export without the export: the same texts, one transaction, each maximum
// query read through a reused record set as NextUniqueID does; connecting included, as in the export.
double Replay(const TestDb& exchange, const std::vector<std::string>& statements) {
  auto start = std::chrono::steady_clock::now();
  CDatabase db;
  db.OpenEx(exchange.ConnectionString(), CDatabase::noOdbcDialog);
  CRecordset max(&db);
  db.BeginTrans();
  std::string value;
  for (const std::string& sql : statements) {
    if (sql[0] == 'S' || sql[0] == 's') {
      max.Open(CRecordset::snapshot, sql.c_str());
      if (!max.IsEOF()) max.GetFieldValue(0, value);
      max.Close();
    } else {
      db.ExecuteSQL(sql);
    }
  }
  db.CommitTrans();
  db.Close();
  return Seconds(std::chrono::steady_clock::now() - start);
}

struct Timing {
  double exportSeconds = 0;  // best of the rounds
  double rawSeconds = 0;
  long rows = 0;
};

Timing Measure(Backend backend, double scale, int rounds) {
  const ProductSize size = ProductSizeFor(scale);
  TestDb product = CreateSchemaDb(backend, SchemaKind::kProduct);
  {
    CDatabase p;
    p.OpenEx(product.ConnectionString(), CDatabase::noOdbcDialog);
    GenerateProduct(p, size);
  }
  Timing t;
  t.rows = ExchangeRows(size);
  for (int round = 0; round < rounds; ++round) {
    TestDb exchange = CreateSchemaDb(backend, SchemaKind::kExchange);
    Exporter exporter;
    std::vector<std::string> sent;
    sent.reserve(2 * t.rows);
    exporter.m_dbDestination.SetStatementObserver([&](const std::string& s) { sent.push_back(s); });
    auto start = std::chrono::steady_clock::now();
    int result = exporter.ExportData(product.dsn, product.uid, product.pwd, exchange.dsn,
                                     exchange.uid, exchange.pwd, 1);
    double took = Seconds(std::chrono::steady_clock::now() - start);
    long written = CountExchange(exchange);
    if (result != 0 || written != t.rows) {
      std::fprintf(stderr, "export failed: result %d, %ld of %ld rows\n", result, written, t.rows);
      std::exit(1);
    }
    TestDb baseline = CreateSchemaDb(backend, SchemaKind::kExchange);
    double raw = Replay(baseline, sent);
    if (round == 0 || took < t.exportSeconds) t.exportSeconds = took;
    if (round == 0 || raw < t.rawSeconds) t.rawSeconds = raw;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Backend> backends = {Backend::kSqlite, Backend::kPostgres};
  double scale = 1;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--backend")
      backends = {v == "postgres" ? Backend::kPostgres : Backend::kSqlite};
    else if (a == "--scale")
      scale = std::atof(v.c_str());
    else if (a == "--rounds")
      rounds = std::atoi(v.c_str());
  }
  std::printf("| back end | tasks | exchange rows | export | rows/s | raw baseline | baseline/export "
              "(goal >= 0.8) | time(4N)/time(N) (goal <= 4.5) |\n|---|---|---|---|---|---|---|---|\n");
  for (Backend b : backends) {
    Timing quarter = Measure(b, scale / 4, rounds);
    Timing full = Measure(b, scale, rounds);
    const char* name = b == Backend::kSqlite ? "SQLite" : "PostgreSQL";
    std::printf("| %s | %ld | %ld | %.2f s | %.0f | %.2f s | %.2f | |\n", name,
                ProductSizeFor(scale / 4).tasks, quarter.rows, quarter.exportSeconds,
                quarter.rows / quarter.exportSeconds, quarter.rawSeconds,
                quarter.rawSeconds / quarter.exportSeconds);
    std::printf("| %s | %ld | %ld | %.2f s | %.0f | %.2f s | %.2f | %.2f |\n", name,
                ProductSizeFor(scale).tasks, full.rows, full.exportSeconds,
                full.rows / full.exportSeconds, full.rawSeconds,
                full.rawSeconds / full.exportSeconds, full.exportSeconds / quarter.exportSeconds);
    std::fflush(stdout);
  }
  return 0;
}
