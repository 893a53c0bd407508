#!/usr/bin/env bash
# Reproduces the upload figures of bench/README.md: builds the benchmark (Release), times the scan,
# memmem and Start, times busboy on the same body, and rewrites the "## upload" section of the README.
# Usage: bench/upload/run.sh [--no-write]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ZEMRA_BENCH_BUILD:-$root/../build-upload-bench}
readme="$root/bench/README.md"

cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target zemra_upload_bench >/dev/null
[ -d "$here/node_modules/busboy" ] || (cd "$here" && npm ci --silent)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/bench/upload/zemra_upload_bench" "$scratch/body.bin" > "$scratch/core.txt"
boundary=$(awk '$1 == "boundary" {print $2}' "$scratch/core.txt")
node "$here/busboy_bench.js" "$scratch/body.bin" "$boundary" 5 > "$scratch/busboy.txt"

get() { awk -v k="$1" '$1 == k {print $2}' "$scratch/core.txt" "$scratch/busboy.txt"; }
body=$(get body_mib); scan=$(get scan_ms); mm=$(get memmem_ms); bb=$(get busboy_ms)
start=$(get start_ms); trip=$(get roundtrip_ms); ratio=$(get start_ratio)
peak=$(get peak_extra_mib); limit=$(get peak_limit_mib)
calc() { awk "BEGIN {printf \"%.2f\", $1}"; }
gbs() { awk -v ms="$1" -v mib="$body" 'BEGIN {printf "%.2f", mib * 1048576 / (ms / 1000) / 1e9}'; }

section=$(cat <<MD
## upload

Body: ${body} MiB multipart/form-data (a 64 MiB random binary file, a 32 MiB text file of "-" runs
and CR LF, three small fields), boundary \`${boundary}\`. Best of several rounds on one machine
($(nproc) cores, $(uname -r)); \`bench/upload/run.sh\` reproduces the figures and rewrites this section.

| measure | time | throughput | against | goal |
|---|---|---|---|---|
| \`ScanMultipart\` over the body buffer | ${scan} ms | $(gbs "$scan") GB/s | | |
| busboy $(node -p "require('$here/node_modules/busboy/package.json').version") (node $(node --version)), 64 KiB chunks | ${bb} ms | $(gbs "$bb") GB/s | scan is $(calc "$bb / $scan")x faster | at least 3x |
| bare \`memmem\` for the delimiter, every occurrence | ${mm} ms | $(gbs "$mm") GB/s | scan runs at $(calc "$mm / $scan")x its speed | at least 0.5x |
| \`FormUpload::Start\`, in-memory request to items | ${start} ms | | ${ratio}x the round trip below | at most 1.3x |
| write in 100000-byte chunks, read back, delete | ${trip} ms | | | |

Peak memory of one \`Start\` (VmHWM over VmRSS before it): ${peak} MiB; limit body + 32 MiB = ${limit} MiB.
MD
)
echo "$section"

if [ "${1:-}" != "--no-write" ]; then
  [ -f "$readme" ] || printf '# Benchmarks\n\nFigures of the benchmarks under bench/, one section per subsystem.\n' > "$readme"
  # Replace our section (from "## upload" to the next "## " heading), or append it.
  printf '%s\n' "$section" > "$scratch/section.md"
  awk -v file="$scratch/section.md" '
    BEGIN { while ((getline line < file) > 0) text = text line "\n" }
    /^## upload$/ { skipping = 1; if (!done) { printf "%s", text; done = 1 }; next }
    /^## / && skipping { skipping = 0; print ""; }
    !skipping { print }
    END { if (!done) printf "\n%s", text }' "$readme" > "$scratch/readme.md"
  cp "$scratch/readme.md" "$readme"
fi
