// Import benchmark: a generated project (scale 1: 20 000 tasks, 40 000 assignments, 20 000 links,
// 200 resources, a full calendar) imported on SQLite and PostgreSQL. Reports product rows per second,
// the ratio of the raw baseline's time to the import's (goal at least 0.8) and time(4N)/time(N)
// (goal at most 4.5). Needs the databases of scripts/test-db; bench/import/run.sh sets them up.
//
//   zemra_import_bench [--backend sqlite|postgres] [--scale S] [--rounds R]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/import/exchange_generator.h"
#include "bench/import/raw_import.h"
#include "import/importer.h"
#include "tests/support/test_db.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

long Count(const TestDb& db) {
  long total = 0;
  for (const char* table : {"project", "calendar", "calendar_work", "calendar_holidays", "resource", "task",
                            "task_link", "assignment"}) {
    total += std::atol(QueryRows(db, std::string("SELECT COUNT(*) FROM ") + table)[0][0].c_str());
  }
  return total;
}

struct Timing {
  double import = 0;  // best of the rounds
  double raw = 0;
  long rows = 0;
};

Timing Measure(Backend backend, double scale, int rounds) {
  const GeneratedSize size = SizeFor(scale);
  TestDb exchange = CreateSchemaDb(backend, SchemaKind::kExchange);
  {
    CDatabase x;
    x.OpenEx(exchange.ConnectionString(), CDatabase::noOdbcDialog);
    GenerateExchange(x, size);
  }
  Timing t;
  t.rows = ProductRows(size);
  for (int round = 0; round < rounds; ++round) {
    TestDb product = CreateSchemaDb(backend, SchemaKind::kProduct);
    Importer importer;
    auto start = std::chrono::steady_clock::now();
    int retVal = importer.ImportToORLO(exchange.dsn, exchange.uid, exchange.pwd, product.dsn, product.uid,
                                       product.pwd, 1);
    double took = Seconds(std::chrono::steady_clock::now() - start);
    if (retVal != 0 || Count(product) != t.rows) {
      std::fprintf(stderr, "import failed: RetVal %d, %ld rows\n", retVal, Count(product));
      std::exit(1);
    }
    if (round == 0 || took < t.import) t.import = took;

    TestDb baseline = CreateSchemaDb(backend, SchemaKind::kProduct);
    start = std::chrono::steady_clock::now();
    RawImport(exchange.ConnectionString(), baseline.ConnectionString());
    took = Seconds(std::chrono::steady_clock::now() - start);
    if (Count(baseline) != t.rows) {
      std::fprintf(stderr, "baseline wrote %ld rows, expected %ld\n", Count(baseline), t.rows);
      std::exit(1);
    }
    if (round == 0 || took < t.raw) t.raw = took;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Backend> backends = {Backend::kSqlite, Backend::kPostgres};
  double scale = 1.0;
  int rounds = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i], value = argv[i + 1];
    if (option == "--backend") {
      backends = {value == "postgres" ? Backend::kPostgres : Backend::kSqlite};
    } else if (option == "--scale") {
      scale = std::atof(value.c_str());
    } else if (option == "--rounds") {
      rounds = std::atoi(value.c_str());
    }
  }
  try {
    std::printf("| back end | tasks (N) | rows | import | rows/s | raw baseline | baseline/import (goal >= 0.8) |"
                " time(4N)/time(N) (goal <= 4.5) |\n|---|---|---|---|---|---|---|---|\n");
    for (Backend backend : backends) {
      const char* name = backend == Backend::kSqlite ? "SQLite" : "PostgreSQL";
      Timing small = Measure(backend, scale / 4, rounds);
      Timing full = Measure(backend, scale, rounds);
      for (const auto& [t, tasks, growth] :
           {std::tuple<Timing, int, double>{small, SizeFor(scale / 4).tasks, 0.0},
            std::tuple<Timing, int, double>{full, SizeFor(scale).tasks, full.import / small.import}}) {
        std::printf("| %s | %d | %ld | %.2f s | %.0f | %.2f s | %.2f | %s |\n", name, tasks, t.rows, t.import,
                    t.rows / t.import, t.raw, t.raw / t.import,
                    growth > 0 ? std::to_string(growth).substr(0, 4).c_str() : "");
        std::fflush(stdout);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
