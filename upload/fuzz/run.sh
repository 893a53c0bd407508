#!/usr/bin/env bash
# Builds the multipart-scan fuzz target with clang in its own build folder and runs it.
# Usage: upload/fuzz/run.sh [seconds]   (default 20). New findings land in the build folder, not in git.
set -euo pipefail
seconds=${1:-20}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ZEMRA_FUZZ_BUILD:-$root/../build-upload-fuzz}

cmake -S "$root" -B "$build" -G "Unix Makefiles" -DZEMRA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8 --target zemra_upload_fuzz >/dev/null

# The committed seeds stay read-only: the fuzzer writes what it learns into a scratch corpus.
work="$build/upload-fuzz-corpus"
mkdir -p "$work"
cd "$build"
"$build/upload/fuzz/zemra_upload_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 "$work" "$here/corpus"
