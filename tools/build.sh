#!/usr/bin/env bash
# The whole set-up in one command.
#   bash tools/build.sh run [options]           set up, build the two programs, start velmora
#   bash tools/build.sh test                    set up, build, run the whole suite
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
mode=${1:-run}
[ $# -gt 0 ] && shift

bash tools/setup.sh

jobs=$( (command -v nproc >/dev/null && nproc) || sysctl -n hw.ncpu 2>/dev/null || echo 4)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

configure() {  # folder, cmake options...
    local dir=$1; shift
    cmake -S "$top" -B "$dir" "${generator[@]}" "$@" >/dev/null
}

configure_and_build() {  # folder, cmake options...
    configure "$@"
    cmake --build "$1" -j "$jobs"
}

# Each step's time, so that a slow CI run shows where the time went.
mark=$SECONDS
took() {  # what the step was
    echo "== time: $1 took $((SECONDS - mark)) s"
    mark=$SECONDS
}

run_suite() {  # folder, label
    echo "== tests: $2"
    (cd "$1" && SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy \
        ctest --output-on-failure -j "$jobs" --timeout 600)
}

case "$mode" in
run)
    # The test command's normal build, in its folder and with its options, but only velmora and
    # velmora-arcade with the files beside them: either command after the other builds only what
    # is still missing.
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target velmora velmora-arcade
    exec build/host/velmora "$@"
    ;;
test)
    # The sanitizer builds first; the normal build's suite closes the run.
    took "the set-up"
    configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF
    took "the sanitizer build"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        run_suite build-asan "AddressSanitizer and UndefinedBehaviorSanitizer"
    took "the sanitizer suite"

    # only the test programs that hold the thread tests: the rest of the tree has no use here
    configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON -DVELMORA_BENCH=OFF
    cmake --build build-tsan -j "$jobs" --target thread_test_programs
    took "the ThreadSanitizer build"
    # the listing is read whole: grep -q would close the pipe early and fail it under pipefail
    thread_tests=$(cd build-tsan && ctest -N -L threads)
    if grep -q 'Test *#' <<<"$thread_tests"; then
        echo "== tests: ThreadSanitizer (the tests labelled threads)"
        (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" -L threads --timeout 600)
    fi
    took "the thread tests"

    if command -v clang++ >/dev/null; then
        CC=clang CXX=clang++ configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
        took "the fuzz build"
        bash tools/run-fuzz.sh build-fuzz
        took "the fuzz runs"
    fi

    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    took "the normal build"
    run_suite build "normal build"
    took "the normal suite"
    ;;
*)
    echo "usage: bash tools/build.sh run [options] | test" >&2
    exit 2
    ;;
esac
