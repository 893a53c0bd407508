#!/usr/bin/env bash
# Runs the upload benchmark (scan, memmem, memory read rate and busboy taking turns in one run; Start
# against a spool round trip) and prints the "## upload" table of bench/README.md. Everything it
# writes stays in the build folder; with --write it also replaces that section of the README.
# Usage: bench/upload/run.sh [--write] [--rounds R]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ZEMRA_BUILD_DIR:-$root/build}
readme="$root/bench/README.md"
write=no
rounds=9
while [ $# -gt 0 ]; do
  case "$1" in
    --write) write=yes ;;
    --rounds) rounds=$2; shift ;;
  esac
  shift
done

cmake -S "$root" -B "$build" -G "Unix Makefiles" >/dev/null
cmake --build "$build" -j4 --target zemra_upload_bench >/dev/null
[ -d "$here/node_modules/busboy" ] || npm ci --prefix "$here" --no-audit --no-fund --loglevel=error

out="$build/bench/upload/figures.txt"
"$build/bench/upload/zemra_upload_bench" --rounds "$rounds" --body "$build/bench/upload/body.bin" \
  --busboy "$here/busboy_bench.js" > "$out"

get() { awk -v k="$1" '$1 == k {print $2}' "$out"; }
spread() { awk -v k="$1" '$1 == k {printf "%s (%s-%s)", $2, $3, $4}' "$out"; }
gbs() { awk -v k="$1" -v mib="$(get body_mib)" '$1 == k {printf "%.2f", mib * 1048576 / ($2 / 1000) / 1e9}' "$out"; }

section=$(cat <<MD
## upload

Body: $(get body_mib) MiB multipart/form-data (a 64 MiB random binary file, a 32 MiB text file of "-" runs
and CR LF, three small fields), boundary \`$(get boundary)\`. One run of \`bench/upload/run.sh\`: the scan,
a bare \`memmem\`, a single thread's read of the same buffer (the widest vector loads, four
accumulators) and busboy $(node -p "require('$here/node_modules/busboy/package.json').version") (node $(node --version), a child process holding the same body,
fed in the component's 100000-byte chunks) take turns in each of $(get rounds) rounds (scan, memmem and the read three
times each, the best kept); medians with their range, ratios taken round by round. Machine: $(nproc) cores, $(uname -r), shared with other builds.

| measure | median ms (range) | GB/s | ratio (range) | goal |
|---|---|---|---|---|
| one thread reading the buffer | $(spread read_ms) | $(gbs read_ms) | | |
| \`ScanMultipart\` over the body buffer | $(spread scan_ms) | $(gbs scan_ms) | $(spread scan_over_read) of the read rate | at least 0.6 |
| bare \`memmem\` for the delimiter, every occurrence | $(spread memmem_ms) | $(gbs memmem_ms) | scan $(spread memmem_over_scan)x its speed | at least 0.5x |
| busboy, 100000-byte chunks | $(spread busboy_ms) | $(gbs busboy_ms) | scan $(spread busboy_over_scan)x faster | at least 3x |
| \`FormUpload::Start\`, in-memory request to items | $(spread start_ms) | | $(spread start_over_roundtrip)x the round trip below | at most 1.3x |
| write in 100000-byte chunks, read back, delete | $(spread roundtrip_ms) | | | |

Peak memory of one \`Start\` (VmHWM over VmRSS before it): $(get peak_extra_mib) MiB; limit body + 32 MiB = $(get peak_limit_mib) MiB.
MD
)
echo "$section"

if [ "$write" = yes ]; then
  # Replace our section (from "## upload" to the next "## " heading), or append it.
  printf '%s\n' "$section" > "$build/bench/upload/section.md"
  awk -v file="$build/bench/upload/section.md" '
    BEGIN { while ((getline line < file) > 0) text = text line "\n" }
    /^## upload$/ { skipping = 1; if (!done) { printf "%s", text; done = 1 }; next }
    /^## / && skipping { skipping = 0; print ""; }
    !skipping { print }
    END { if (!done) printf "\n%s", text }' "$readme" > "$build/bench/upload/readme.md"
  cp "$build/bench/upload/readme.md" "$readme"
fi
