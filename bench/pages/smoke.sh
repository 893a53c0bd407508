#!/usr/bin/env bash
# A second's run of the script page benchmark, so that it keeps building and working: serves the
# benchmark's site (site.sh) with the given zemra program and upload library, and has one client
# fetch each page for a second; fails when the server does not come up or a response is wrong.
# Usage: bench/pages/smoke.sh ZEMRA UPLOAD_LIB PAGES_BENCH
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zemra=$1 upload=$2 bench=$3
scratch=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export ZEMRA_REGISTRY="$scratch/registry.reg"
"$zemra" register "$upload" >/dev/null
mkdir -p "$scratch/uploads"
. "$here/site.sh"
bytes=$(write_site "$scratch/site")
"$zemra" serve --listen 127.0.0.1:0 --pages "$scratch/site" --upload-dir "$scratch/uploads" \
  > "$scratch/serve.out" 2> "$scratch/serve.err" &
server=$!
for _ in $(seq 1 200); do grep -q '^listening' "$scratch/serve.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening on http:\/\/127.0.0.1:\([0-9]*\)$/\1/p' "$scratch/serve.out")
if [ -z "$port" ]; then cat "$scratch/serve.err" >&2; echo "smoke: the server did not start" >&2; exit 1; fi
"$bench" "$port" 1 1 "$bytes" /component.asp /component_vb.asp /static.html
