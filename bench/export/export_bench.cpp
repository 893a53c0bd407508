// Export benchmark: a generated product project (scale 1: 20 000 tasks, 40 000 assignments, 20 000
// links, 200 resources, a full calendar) exported SQLite to SQLite and PostgreSQL to PostgreSQL at
// N and 16N, each round followed by the engine baselines on the same work (bench/common/judge.h):
// on SQLite the exported rows through prepared inserts (a) and the export's own statement texts,
// product reads included, through the C API (b); on PostgreSQL those texts through libpq and COPY
// of the rows. Needs the databases of scripts/test-db; bench/export/run.sh sets them up.
//
//   zemra_export_bench [--backend sqlite|postgres] [--scale S] [--pg-scale S] [--rounds R]
//
// --scale is 16N on SQLite (default 1), --pg-scale 16N on PostgreSQL (default 0.25).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/judge.h"
#include "bench/export/product_generator.h"
#include "export/exporter.h"

namespace {

using zemra::odbc::CDatabase;
using zemra::exporting::Exporter;
using zemra::test::Backend;
using zemra::test::CreateSchemaDb;
using zemra::test::TestDb;
using zemra::bench::ComponentRun;
using zemra::bench::ExchangeRows;
using zemra::bench::Figures;
using zemra::bench::GenerateProduct;
using zemra::bench::Judge;
using zemra::bench::ProductSize;
using zemra::bench::ProductSizeFor;
using zemra::schema::SchemaKind;

const std::vector<std::string> kExchangeTables = {
    "project_information",  "task_information",    "resource_information",
    "assignment_information", "task_dependencies", "calendars",
    "calendar_exceptions",  "calendar_working_times", "task_percent_complete"};

Figures Measure(Backend backend, double scale, int rounds) {
  const ProductSize size = ProductSizeFor(scale);
  TestDb product = CreateSchemaDb(backend, SchemaKind::kProduct);
  {
    CDatabase p;
    p.OpenDataSource(product.Login(), CDatabase::noOdbcDialog);
    GenerateProduct(p, size);
  }
  auto run = [&](bool record) {
    ComponentRun r;
    r.written = CreateSchemaDb(backend, SchemaKind::kExchange);
    Exporter exporter;
    if (record) {
      r.sent.reserve(3 * ExchangeRows(size));
      exporter.ObserveStatements(Recorder(backend, false, &r.sent), Recorder(backend, true, &r.sent));
    }
    auto start = std::chrono::steady_clock::now();
    int result = exporter.ExportData(product.dsn, product.uid, product.pwd, r.written.dsn,
                                     r.written.uid, r.written.pwd, 1);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) {
      std::fprintf(stderr, "export failed: result %d\n", result);
      std::exit(1);
    }
    return r;
  };
  // The export reads the product database statement by statement, outside any transaction.
  return Judge(backend, rounds, product, SchemaKind::kExchange, kExchangeTables, ExchangeRows(size),
               false, run);
}

}  // namespace

int main(int argc, char** argv) {
  return zemra::bench::BenchmarkMain(argc, argv, "export", Measure,
                                     [](double scale) { return static_cast<long>(ProductSizeFor(scale).tasks); });
}
