#!/usr/bin/env bash
# Checks formatting, then builds everything twice and runs every test in each build:
# with AddressSanitizer and UndefinedBehaviorSanitizer, then optimised as users run it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/check-format.sh"

# Tests provoke failed allocations on purpose: the allocator must return null, not abort.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
    local build=$1
    shift
    cmake -S "$root" -B "$build" -G Ninja -DTARN_WERROR=ON -DTARN_TESTS=ON "$@"
    cmake --build "$build" -j "$(nproc)"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
}

# The benchmarks are built (not run) once, optimised as they are meant to run.
run "${TARN_TEST_BUILD:-$root/build-test}" -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_BENCH=OFF
run "${TARN_RELEASE_TEST_BUILD:-$root/build-release}" -DCMAKE_BUILD_TYPE=Release -DTARN_SANITIZE=OFF -DTARN_BENCH=ON
