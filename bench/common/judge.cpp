// Judge and the figures table; see judge.h.
#include "bench/common/judge.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace zemra::bench {

using zemra::test::Backend;
using zemra::test::CreateSchemaDb;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;

// In each round the component runs first, then both baselines write into databases of their own. A
// wrong row count ends the process, so no figure is printed for incomplete work.
Figures Judge(Backend backend, int rounds, const TestDb& readDb, SchemaKind writtenKind,
              const std::vector<std::string>& tables, long rows, bool readTransaction,
              const std::function<ComponentRun(bool record)>& run) {
  std::vector<double> component, prepared, texts, copy, overPrepared, overTexts, overCopy;
  // Only the statements of this run are kept; its time is dropped. The same list is replayed in
  // every round.
  const std::vector<SentStatement> sent = run(true).sent;
  for (int round = 0; round < rounds; ++round) {
    ComponentRun r = run(false);
    long written = CountRows(r.written, tables);
    // Checked before the time is stored, and before the component's rows serve as input for the
    // second baseline.
    if (written != rows) {
      std::fprintf(stderr, "the component wrote %ld rows, expected %ld\n", written, rows);
      std::exit(1);
    }
    // Stored before the skip, so component-only runs still yield the component's own figures. The
    // other sets stay empty and are printed as zeros. The variable's mere presence counts,
    // whatever its value.
    component.push_back(r.seconds);
    // For profiling the component alone: ZEMRA_BENCH_COMPONENT_ONLY=1 skips the baselines.
    if (std::getenv("ZEMRA_BENCH_COMPONENT_ONLY")) continue;
    // Each baseline needs an empty database: both store the same rows, so sharing one would double
    // the counts checked below.
    TestDb replayed = CreateSchemaDb(backend, writtenKind);
    TestDb inserted = CreateSchemaDb(backend, writtenKind);
    double t = 0, p = 0;
    if (backend == Backend::kSqlite) {
      t = SqliteReplay(readDb, replayed, sent, readTransaction);
      // Reads back what the component has just stored, between the two timed calls, so the reading
      // weighs on neither t nor p.
      std::vector<TableRows> data = SqliteReadRows(r.written, tables);
      p = SqliteInsertRows(inserted, data);
      prepared.push_back(p);
      // Divides within the round, so 3.0 s against 1.5 s gives 2.0 even if another round ran at
      // half the speed.
      overPrepared.push_back(r.seconds / p);
    } else {
      t = PgReplay(readDb, replayed, sent, readTransaction);
      std::vector<TableRows> data = PgReadRows(r.written, tables);
      p = PgCopyRows(inserted, data);
      copy.push_back(p);
      overCopy.push_back(r.seconds / p);
    }
    if (CountRows(replayed, tables) != rows || CountRows(inserted, tables) != rows) {
      std::fprintf(stderr, "a baseline wrote the wrong number of rows\n");
      std::exit(1);
    }
    texts.push_back(t);
    overTexts.push_back(r.seconds / t);
  }
  Figures f;
  f.rows = rows;
  // On SQLite the two COPY sets are empty, on PostgreSQL the two prepared-insert sets; Summarize
  // turns them into zeros, and PrintFigures has no column for them.
  f.component = Summarize(component);
  f.prepared = Summarize(prepared);
  f.texts = Summarize(texts);
  f.copy = Summarize(copy);
  f.overPrepared = Summarize(overPrepared);
  f.overTexts = Summarize(overTexts);
  f.overCopy = Summarize(overCopy);
  return f;
}

// The nine columns must stay in step with the cells of PrintFigures, which differ in order between
// the back ends.
void PrintHeading(Backend backend, const char* component) {
  if (backend == Backend::kSqlite) {
    std::printf("| SQLite | tasks | rows | %s s | (a) prepared inserts s | %s/(a) (goal <= 3) | "
                "(b) its texts, C API s | %s/(b) (goal <= 1.3) | time(16N)/time(N) (goal <= 17) |\n"
                "|---|---|---|---|---|---|---|---|---|\n",
                component, component, component);
  } else {
    std::printf("| PostgreSQL | tasks | rows | %s s | its texts, libpq s | %s/libpq (goal <= 1.3) | "
                "COPY s | %s/COPY | time(16N)/time(N) (goal <= 17) |\n"
                "|---|---|---|---|---|---|---|---|---|\n",
                component, component, component);
  }
}

// Times get three decimals, ratios the default two. A null growth leaves the last cell empty, as
// for the small size, which has nothing to be compared with.
void PrintFigures(Backend backend, long tasks, const Figures& f, const Spread* growth) {
  std::string g = growth ? FormatSpread(*growth) : "";
  if (backend == Backend::kSqlite) {
    std::printf("| | %ld | %ld | %s | %s | %s | %s | %s | %s |\n", tasks, f.rows,
                FormatSpread(f.component, "%.3f").c_str(), FormatSpread(f.prepared, "%.3f").c_str(),
                FormatSpread(f.overPrepared).c_str(), FormatSpread(f.texts, "%.3f").c_str(),
                FormatSpread(f.overTexts).c_str(), g.c_str());
  } else {
    std::printf("| | %ld | %ld | %s | %s | %s | %s | %s | %s |\n", tasks, f.rows,
                FormatSpread(f.component, "%.3f").c_str(), FormatSpread(f.texts, "%.3f").c_str(),
                FormatSpread(f.overTexts).c_str(), FormatSpread(f.copy, "%.3f").c_str(),
                FormatSpread(f.overCopy).c_str(), g.c_str());
  }
  // Makes each line appear at once when the output goes to a file or pipe, since the next
  // measurement may take long.
  std::fflush(stdout);
}

int BenchmarkMain(int argc, char** argv, const char* component, const MeasureFunction& measure,
                  const TasksFunction& tasksAt) {
  std::vector<Backend> backends = {Backend::kSqlite, Backend::kPostgres};
  double scale = 1, pgScale = 0.25;
  int rounds = 5;
  // Options are read as name and value pairs. An unknown name is skipped with its value, and a
  // last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--backend")
      backends = {v == "postgres" ? Backend::kPostgres : Backend::kSqlite};
    else if (a == "--scale")
      scale = std::atof(v.c_str());
    else if (a == "--pg-scale")
      pgScale = std::atof(v.c_str());
    else if (a == "--rounds")
      rounds = std::atoi(v.c_str());
  }
  // Catches exceptions only; Fail and the row checks in Judge leave the process directly.
  try {
    for (Backend b : backends) {
      double big = b == Backend::kSqlite ? scale : pgScale;
      PrintHeading(b, component);
      // The small size is a sixteenth of the large one: with the defaults, scale 0.0625 on SQLite
      // and 0.015625 on PostgreSQL.
      Figures small = measure(b, big / 16, rounds);
      PrintFigures(b, tasksAt(big / 16), small, nullptr);
      Figures full = measure(b, big, rounds);
      // The two sizes run in separate calls of Judge, so their rounds do not pair up. The range
      // therefore takes the extremes: 15-18 s over 0.9-1.1 s gives 15 / 1.1 = 13.6 to 18 / 0.9 =
      // 20.
      Spread growth{full.component.median / small.component.median,
                    full.component.low / small.component.high,
                    full.component.high / small.component.low};
      PrintFigures(b, tasksAt(big), full, &growth);
      std::printf("\n");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace zemra::bench
