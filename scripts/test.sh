#!/usr/bin/env bash
# Builds and runs every test: the Release suite (end-to-end through the VST3 bundle included) and
# the README's examples, then the AddressSanitizer and ThreadSanitizer builds of the tests that
# they cover.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$root/scripts/install-deps.sh"

run_ctest() {
    local dir="$1"; shift
    # Tests that open windows need a display; give them a virtual one when there is none, large
    # enough for the editor's largest window (2200 x 1200), which the end-to-end tests capture.
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 2560x1440x24" ctest --test-dir "$dir" --output-on-failure "$@"
    else
        ctest --test-dir "$dir" --output-on-failure "$@"
    fi
}

release="$root/build/release"
mkdir -p "$release"
step "configure Release ($release)"
configure "$release" -DCMAKE_BUILD_TYPE=Release
step "build Release ($jobs jobs)"
cmake --build "$release" --parallel "$jobs"
step "run the Release tests"
run_ctest "$release"
step "run the README's host tool examples"
bash "$root/scripts/readme-examples.sh"

asan="$root/build/asan"
mkdir -p "$asan"
step "configure AddressSanitizer ($asan)"
configure "$asan" -DCMAKE_BUILD_TYPE=Debug -DQVEXTREL_SANITIZER=address -DQVEXTREL_BUILD_HOST=OFF -DQVEXTREL_BUILD_BENCHMARKS=OFF
step "build AddressSanitizer tests"
cmake --build "$asan" --parallel "$jobs"
step "run the AddressSanitizer tests"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$asan" -L asan

tsan="$root/build/tsan"
mkdir -p "$tsan"
step "configure ThreadSanitizer ($tsan)"
configure "$tsan" -DCMAKE_BUILD_TYPE=Debug -DQVEXTREL_SANITIZER=thread -DQVEXTREL_BUILD_HOST=OFF -DQVEXTREL_BUILD_BENCHMARKS=OFF
step "build ThreadSanitizer tests"
cmake --build "$tsan" --parallel "$jobs" --target qvextrel_concurrency_tests
step "run the ThreadSanitizer tests"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest "$tsan" -L tsan
