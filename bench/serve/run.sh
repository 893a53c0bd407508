#!/usr/bin/env bash
# Peak memory and time of `zemra serve` for one 1 GiB upload and for 16 concurrent 64 MiB uploads (the
# figures of bench/README.md's "serve" section), the time against cat moving the same bytes, and a
# normal request's latency beside clients that hold connections open. Needs a
# built tree and curl; about 3 GiB of free space in $TMPDIR. Usage: bench/serve/run.sh [BUILD_DIR] [--smoke]   (--smoke: 32 MiB and 4 x 2 MiB)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
shift || true
python3 "$here/serve_memory.py" "$build/bin/zemra" "$build/lib/ZEMRAFileUpload.so" "$@"
# Time of the same uploads against cat moving the same bytes (spool, read back, save).
python3 "$here/serve_throughput.py" "$build/bin/zemra" "$build/lib/ZEMRAFileUpload.so" "$@"
# Resident memory of 16 concurrent 4 MiB form posts read through Request.Form.
python3 "$here/form_memory.py" "$build/bin/zemra" "$@"
# A normal request's latency while slow bodies, missing bodies and header tricklers hold connections.
python3 "$here/serve_busy.py" "$build/bin/zemra" "$build/lib/ZEMRAFileUpload.so" "$@"
