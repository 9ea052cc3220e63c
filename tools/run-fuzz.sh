#!/usr/bin/env bash
# Runs every libFuzzer target a bounded number of times on its seed corpus. The corpus copies
# and the targets' own files live in the build folder and are removed whatever the run's end.
set -euo pipefail
dir=${1:-build-fuzz}
runs=${FUZZ_RUNS:-20000}
seconds=${FUZZ_SECONDS:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
trap 'rm -rf "$dir"/fuzz-work.* "$dir/fuzz-temp"' EXIT
found=0
for f in "$dir"/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    found=1
    name=$(basename "$f")
    seeds="$top/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d "$dir/fuzz-work.XXXXXX")
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    echo "== fuzz: $name ($runs runs)"
    ASAN_OPTIONS=detect_leaks=1 "$f" -runs="$runs" -max_total_time="$seconds" -print_final_stats=0 "$work" \
        >"$work.log" 2>&1 || { tail -n 40 "$work.log"; echo "fuzz: $name failed" >&2; exit 1; }
    rm -rf "$work" "$work.log" "$dir/fuzz-temp"
done
[ "$found" = 1 ] || echo "== fuzz: no targets yet"
