// Import benchmark: a generated exchange project (scale 1: 20 000 tasks, 40 000 assignments, 20 000
// links, 200 resources, a full calendar) imported on SQLite and PostgreSQL at N and 16N, each round
// followed by the engine baselines on the same work (bench/common/judge.h): on SQLite the imported
// rows through prepared inserts (a) and the import's own statement texts, exchange reads included,
// through the C API (b); on PostgreSQL those texts through libpq and COPY of the rows. Needs the
// databases of scripts/test-db; bench/import/run.sh sets them up.
//
//   zemra_import_bench [--backend sqlite|postgres] [--scale S] [--pg-scale S] [--rounds R]
//
// --scale is 16N on SQLite (default 1), --pg-scale 16N on PostgreSQL (default 0.25).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/judge.h"
#include "bench/import/exchange_generator.h"
#include "import/importer.h"

namespace {

using zemra::odbc::CDatabase;
using zemra::importing::Importer;
using zemra::test::Backend;
using zemra::test::CreateSchemaDb;
using zemra::test::TestDb;
using zemra::bench::ComponentRun;
using zemra::bench::Figures;
using zemra::bench::GenerateExchange;
using zemra::bench::GeneratedSize;
using zemra::bench::Judge;
using zemra::bench::ProductRows;
using zemra::bench::SizeFor;
using zemra::schema::SchemaKind;

const std::vector<std::string> kProductTables = {"project",  "calendar",  "calendar_work",
                                                 "calendar_holidays", "resource", "task",
                                                 "task_link", "assignment"};

Figures Measure(Backend backend, double scale, int rounds) {
  const GeneratedSize size = SizeFor(scale);
  TestDb exchange = CreateSchemaDb(backend, SchemaKind::kExchange);
  {
    CDatabase x;
    x.OpenDataSource(exchange.Login(), CDatabase::noOdbcDialog);
    GenerateExchange(x, size);
  }
  auto run = [&](bool record) {
    ComponentRun r;
    r.written = CreateSchemaDb(backend, SchemaKind::kProduct);
    Importer importer;
    if (record) {
      r.sent.reserve(4 * ProductRows(size));
      importer.ObserveStatements(Recorder(backend, false, &r.sent), Recorder(backend, true, &r.sent));
    }
    auto start = std::chrono::steady_clock::now();
    int retVal = importer.ImportToORLO(exchange.dsn, exchange.uid, exchange.pwd, r.written.dsn,
                                       r.written.uid, r.written.pwd, 1);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (retVal != 0) {
      std::fprintf(stderr, "import failed: RetVal %d\n", retVal);
      std::exit(1);
    }
    return r;
  };
  return Judge(backend, rounds, exchange, SchemaKind::kProduct, kProductTables, ProductRows(size),
               true, run);
}

}  // namespace

int main(int argc, char** argv) {
  return zemra::bench::BenchmarkMain(argc, argv, "import", Measure,
                                     [](double scale) { return static_cast<long>(SizeFor(scale).tasks); });
}
