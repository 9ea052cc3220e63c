#!/usr/bin/env bash
# The three-machine LAN race under 30 % loss, many times over: each variation of the
# velmora_lan_loss checks (velmora_lan_runs) RUNS times, JOBS runs at once, each run three paced
# programs in network namespaces of its own (needs root and iproute2). With --runner another
# build's velmora_game_runner races, so that an older build's runs to a failure can be counted.
# Every run's lines stay in OUT (VARIATION.N.log); one summary line per variation.
#   bash tools/lan-loss-runs.sh [--build DIR] [--runner FILE] [--runs N] [--jobs N] [--out DIR] [VARIATION...]
# The variations: host_killed_mid_race guest_killed_mid_race guest_frozen_mid_race
# host_killed_at_car_select (all of them when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
runner=
runs=50
jobs=6
out=
variations=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --runner) runner=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) variations+=("$1"); shift ;;
    esac
done
[ ${#variations[@]} -gt 0 ] ||
    variations=(host_killed_mid_race guest_killed_mid_race guest_frozen_mid_race host_killed_at_car_select)
checks=$(realpath "$build/tests/velmora_lan_runs")
[ -x "$checks" ] || { echo "$checks is not built" >&2; exit 2; }
[ -n "$out" ] || out=$(mktemp -d /tmp/lan-loss-runs.XXXXXX)
mkdir -p "$out"
out=$(realpath "$out")

# One run: its lines and its exit status.
one_run() {  # variation, index
    local log="$out/$1.$2.log"
    local rc=0
    SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy VELMORA_LAN_RUNNER="$runner" \
        "$checks" --gtest_filter="velmora_lan_loss.$1" >"$log" 2>&1 || rc=$?
    echo "$rc" >"$out/$1.$2.rc"
}
export -f one_run
export out checks runner

echo "runs in $out; the runner: ${runner:-the one in $build}"
began=$SECONDS
for v in "${variations[@]}"; do
    for i in $(seq 1 "$runs"); do
        echo "$v $i"
    done
done | xargs -P "$jobs" -n 2 bash -c 'one_run "$0" "$1"'

# What each failing run failed on, from the checks' own messages.
kinds=("the host's room never opened" "a guest never left JOIN" "the guests never met the host" "no race shown" "never raced together" "races in another group"
       "disagrees on the group" "no race after the event" "another group after the event"
       "disagreement after the event" "did not reach its script's end" "a network wait that never ended"
       "a network wait too long")
for v in "${variations[@]}"; do
    failed=0 first=
    declare -A seen=()
    for i in $(seq 1 "$runs"); do
        rc=$(cat "$out/$v.$i.rc")
        if grep -q '^\[  SKIPPED \]' "$out/$v.$i.log"; then
            echo "$v: run $i skipped (no network namespaces)"
            continue
        fi
        [ "$rc" = 0 ] && continue
        failed=$((failed + 1))
        [ -n "$first" ] || first=$i
        for k in "${kinds[@]}"; do
            grep -qF -- "$k" "$out/$v.$i.log" && seen[$k]=$((${seen[$k]:-0} + 1))
        done
    done
    again=$(cat "$out/$v".*.log | grep -c "the run is made again" || true)
    line="$v: $runs runs, $failed failed"
    [ -z "$first" ] || line+=" (the first: run $first)"
    [ "$again" = 0 ] || line+="; $again made again (a guest found no room)"
    for k in "${!seen[@]}"; do
        line+="; \"$k\" in ${seen[$k]}"
    done
    echo "$line"
    unset seen
done
echo "$((SECONDS - began)) s"
