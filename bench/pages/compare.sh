#!/usr/bin/env bash
# Paired runs of the script page benchmark for two builds (a before and an after): in each round both
# builds serve the same site in turn, in an order that alternates from round to round, and each
# server is measured on the JScript page, the VBScript page and its own static file of the same size.
# Prints per build the median (with range) of responses per second and of page/static, the ratio
# taken within each run, so that the machine's load weighs on both builds alike.
# Usage: bench/pages/compare.sh BEFORE_BUILD AFTER_BUILD [ROUNDS]   (Release builds with zemra,
# ZEMRAFileUpload and zemra_pages_bench; ZEMRA_BENCH_THREADS and ZEMRA_BENCH_SECONDS as in run.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
before=$1 after=$2 rounds=${3:-5}
threads=${ZEMRA_BENCH_THREADS:-8}
seconds=${ZEMRA_BENCH_SECONDS:-3}

scratch=$(mktemp -d)
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
. "$here/site.sh"
bytes=$(write_site "$scratch/site")
mkdir -p "$scratch/uploads"

# measure BUILD NAME: one run of both pages and the static file against BUILD's server.
measure() {
  local build=$1 name=$2 port
  export ZEMRA_REGISTRY="$scratch/$name.reg"
  [ -f "$ZEMRA_REGISTRY" ] || "$build/bin/zemra" register "$build/lib/ZEMRAFileUpload.so" >/dev/null
  "$build/bin/zemra" serve --listen 127.0.0.1:0 --pages "$scratch/site" --upload-dir "$scratch/uploads" \
    > "$scratch/serve.out" 2> "$scratch/serve.err" &
  server=$!
  for _ in $(seq 1 100); do grep -q '^listening' "$scratch/serve.out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/^listening on http:\/\/127.0.0.1:\([0-9]*\)$/\1/p' "$scratch/serve.out")
  "$build/bench/pages/zemra_pages_bench" "$port" 1 1 "$bytes" /component.asp /component_vb.asp >/dev/null
  "$build/bench/pages/zemra_pages_bench" "$port" "$threads" "$seconds" "$bytes" /component.asp /static.html \
    /component_vb.asp /static.html | awk -v n="$name" '{print n, $1, $3}' > "$scratch/run.txt"
  kill "$server" && wait "$server" 2>/dev/null || true
  server=""
  # name js static_js vb static_vb
  awk '{v[NR] = $3} END {print $1, v[1], v[2], v[3], v[4]}' "$scratch/run.txt" >> "$scratch/all.txt"
}

for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then measure "$before" before; measure "$after" after
  else measure "$after" after; measure "$before" before; fi
done

python3 - "$scratch/all.txt" "$threads" "$seconds" "$rounds" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def fig(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"
def rate(values):
    return f"{statistics.median(values):.0f} ({min(values):.0f}-{max(values):.0f})"
print(f"{sys.argv[4]} rounds, {sys.argv[2]} clients, {sys.argv[3]} s per measure")
print("| build | JScript page/s | its static/s | JScript page/static | VBScript page/s | its static/s | VBScript page/static |")
print("|---|---|---|---|---|---|---|")
for name in ("before", "after"):
    runs = [[float(x) for x in r[1:]] for r in rows if r[0] == name]
    js, sjs, vb, svb = zip(*runs)
    print(f"| {name} | {rate(js)} | {rate(sjs)} | {fig([a / b for a, b in zip(js, sjs)])} | {rate(vb)} | {rate(svb)} | "
          f"{fig([a / b for a, b in zip(vb, svb)])} |")
PY
