// The rounds of one benchmark figure: the component's run and, right after it in the same round,
// the engine baselines on the same work, so that the machine's load weighs on all of them alike.
// Ratios are taken round by round and summarised as median and range.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/common/engine_baselines.h"
#include "schema/schema.h"

namespace zemra::bench {

using zemra::test::Backend;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;

// One run of the component: its wall time, the statements it sent (both connections, when asked
// to record them) and the database it wrote.
struct ComponentRun {
  double seconds = 0;
  std::vector<SentStatement> sent;
  TestDb written;
};
struct Figures {
  long rows = 0;
  Spread component;      // seconds
  Spread prepared;       // SQLite: the rows through prepared inserts (seconds)
  Spread texts;          // the statement texts one by one (SQLite C API or libpq)
  Spread copy;           // PostgreSQL: COPY of the rows
  Spread overPrepared;   // component / prepared, per round
  Spread overTexts;      // component / texts
  Spread overCopy;       // component / COPY
};

// Runs rounds of run() and the baselines. run(record) is one run of the component; record asks it
// to record its statements (with Recorder), which only the first, untimed run does, so that
// recording weighs on no figure. Every run sends the same. readDb is the database the component read from (its
// statements there are replayed against it); writtenKind the schema of the written database;
// tables the tables it writes, whose stored rows must number `rows`; readTransaction whether the
// component reads inside one read transaction.
Figures Judge(Backend backend, int rounds, const TestDb& readDb, SchemaKind writtenKind,
              const std::vector<std::string>& tables, long rows, bool readTransaction,
              const std::function<ComponentRun(bool record)>& run);

// The table's heading and one line per figure; growth is time(16N)/time(N) or 0 for none.
void PrintHeading(Backend backend, const char* component);
void PrintFigures(Backend backend, long tasks, const Figures& f, const Spread* growth);

// The figures of one component at one scale (16N is `scale`), and the number of tasks at a scale.
using MeasureFunction = std::function<Figures(Backend backend, double scale, int rounds)>;
using TasksFunction = std::function<long(double scale)>;

// The main program of a database benchmark: reads [--backend sqlite|postgres] [--scale S]
// [--pg-scale S] [--rounds R], prints the figures at N and 16N for each back end with the growth
// between them, and returns the program's exit status (1 when a benchmark fails).
int BenchmarkMain(int argc, char** argv, const char* component, const MeasureFunction& measure,
                  const TasksFunction& tasksAt);

}  // namespace zemra::bench
