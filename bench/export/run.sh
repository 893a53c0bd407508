#!/usr/bin/env bash
# Runs the export benchmark on both back ends against a throwaway test database service and prints
# the figures tables for bench/README.md ("## export"): N and 16N, median and range of the rounds.
# Usage: bench/export/run.sh [--backend sqlite|postgres] [--scale S] [--pg-scale S] [--rounds R]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZEMRA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G "Unix Makefiles" >/dev/null
cmake --build "$build" -j4 --target zemra_export_bench >/dev/null
eval "$("$root/scripts/test-db" start)"
trap '"$root/scripts/test-db" stop "$ZEMRA_TEST_DIR" >/dev/null 2>&1 || true' EXIT
"$build/bench/export/zemra_export_bench" "$@"
