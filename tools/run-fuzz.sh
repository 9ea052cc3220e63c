#!/usr/bin/env bash
# Runs every libFuzzer target a bounded number of times on its seed corpus, as many at once as
# there are cores (FUZZ_JOBS). The corpus copies and the targets' own files live in the build
# folder and are removed whatever the run's end.
set -euo pipefail
runs=${FUZZ_RUNS:-20000}
seconds=${FUZZ_SECONDS:-60}
top=$(cd "$(dirname "$0")/.." && pwd)

# One target: bash run-fuzz.sh --one FOLDER TARGET (what the parallel run below starts).
if [ "${1:-}" = --one ]; then
    dir=$2 f=$3
    name=$(basename "$f")
    seeds="$top/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d "$dir/fuzz-work.XXXXXX")
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    if ASAN_OPTIONS=detect_leaks=1 "$f" -runs="$runs" -max_total_time="$seconds" -print_final_stats=0 "$work" \
        >"$work.log" 2>&1; then
        echo "== fuzz: $name ($runs runs)"
        rm -rf "$work" "$work.log"
        exit 0
    fi
    echo "== fuzz: $name ($runs runs)"
    tail -n 40 "$work.log"
    echo "fuzz: $name failed" >&2
    rm -rf "$work" "$work.log"
    # 255 stops xargs from starting more targets
    exit 255
fi

dir=${1:-build-fuzz}
jobs=${FUZZ_JOBS:-$( (command -v nproc >/dev/null && nproc) || sysctl -n hw.ncpu 2>/dev/null || echo 4)}
# each target process keeps its files in a folder of its own under fuzz-temp
trap 'rm -rf "$dir"/fuzz-work.* "$dir/fuzz-temp"' EXIT
targets=()
for f in "$dir"/fuzz/fuzz_*; do
    [ -x "$f" ] && targets+=("$f")
done
if [ "${#targets[@]}" = 0 ]; then
    echo "== fuzz: no targets yet"
    exit 0
fi
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -n 1 bash "$0" --one "$dir" ||
    { echo "fuzz: a target failed" >&2; exit 1; }
