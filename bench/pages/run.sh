#!/usr/bin/env bash
# Reproduces the script page figures of bench/README.md: builds zemra and the benchmark (Release),
# serves a site holding a page that creates ZEMRA.FileUpload and calls GetItemCount, in JScript and
# in VBScript, and a static file of the same size, measures requests per second of each and prints
# the "## pages" section (with --write it also replaces that section of bench/README.md).
# Usage: bench/pages/run.sh [--write]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ZEMRA_BENCH_BUILD:-$root/../build-pages-bench}
readme="$root/bench/README.md"
threads=${ZEMRA_BENCH_THREADS:-8}
seconds=${ZEMRA_BENCH_SECONDS:-5}

cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target zemra ZEMRAFileUpload zemra_pages_bench >/dev/null

scratch=$(mktemp -d)
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
export ZEMRA_REGISTRY="$scratch/registry.reg"
"$build/bin/zemra" register "$build/lib/ZEMRAFileUpload.so" >/dev/null
mkdir -p "$scratch/uploads"
. "$here/site.sh"
bytes=$(write_site "$scratch/site")

"$build/bin/zemra" serve --listen 127.0.0.1:0 --pages "$scratch/site" --upload-dir "$scratch/uploads" \
  > "$scratch/serve.out" 2> "$scratch/serve.err" &
server=$!
for _ in $(seq 1 100); do grep -q '^listening' "$scratch/serve.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening on http:\/\/127.0.0.1:\([0-9]*\)$/\1/p' "$scratch/serve.out")
"$build/bench/pages/zemra_pages_bench" "$port" 1 1 "$bytes" /component.asp /static.html >/dev/null  # warm up
"$build/bench/pages/zemra_pages_bench" "$port" 1 1 "$bytes" /component_vb.asp /static.html >/dev/null
"$build/bench/pages/zemra_pages_bench" "$port" "$threads" "$seconds" "$bytes" /component.asp /static.html \
  > "$scratch/result.txt"
"$build/bench/pages/zemra_pages_bench" "$port" "$threads" "$seconds" "$bytes" /component_vb.asp /static.html \
  > "$scratch/result_vb.txt"
page=$(awk '$1 == "/component.asp" {print $3}' "$scratch/result.txt")
static=$(awk '$1 == "/static.html" {print $3}' "$scratch/result.txt")
pagevb=$(awk '$1 == "/component_vb.asp" {print $3}' "$scratch/result_vb.txt")
staticvb=$(awk '$1 == "/static.html" {print $3}' "$scratch/result_vb.txt")

section=$(cat <<MD
## pages

\`zemra serve --pages\`, ${threads} clients for ${seconds} s each, a new connection per request (the server
ends every connection after one response), on one machine ($(nproc) cores, $(uname -r));
\`bench/pages/run.sh\` reproduces the figures and rewrites this section.

| request | responses per second |
|---|---|
| \`component.asp\` (JScript): \`Server.CreateObject("ZEMRA.FileUpload")\`, \`GetItemCount()\`, ${bytes} bytes written | ${page} |
| \`static.html\`: the same ${bytes} bytes as a static file, in the same run | ${static} |
| \`component_vb.asp\` (VBScript): the same page | ${pagevb} |
| \`static.html\`, in the VBScript page's run | ${staticvb} |

The JScript page costs $(awk -v a="$page" -v b="$static" 'BEGIN {printf "%.2f", b / a}')x the static file and the VBScript page
$(awk -v a="$pagevb" -v b="$staticvb" 'BEGIN {printf "%.2f", b / a}')x: each run makes a script engine, compiles the page, builds the five
intrinsic objects, creates the component through the registry (OnStartPage, OnEndPage) and frees it
all again.
MD
)
echo "$section"
if [ "${1:-}" = "--write" ]; then
  if grep -q '^## pages$' "$readme"; then
    awk -v s="$section" 'BEGIN {skip = 0} /^## pages$/ {print s; skip = 1; next} /^## / && skip {skip = 0} !skip' \
      "$readme" > "$scratch/readme" && cp "$scratch/readme" "$readme"
  else
    printf '\n%s\n' "$section" >> "$readme"
  fi
fi
