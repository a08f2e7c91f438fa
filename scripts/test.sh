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

# The tests run the interpreter installed above, not a version manager's shim
# that may stand first on PATH (it costs a second a run, and tests run hundreds).
python=()
[ -x /usr/bin/python3 ] && python=(-DPython3_EXECUTABLE=/usr/bin/python3)

run() {
    local build=$1
    shift
    cmake -S "$root" -B "$build" -G Ninja -DTARN_WERROR=ON -DTARN_TESTS=ON "${python[@]}" "$@"
    cmake --build "$build" -j "$(nproc)"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
}

# The benchmarks are built (not run) once, optimised as they are meant to run.
# The sanitised build keeps line tables only: enough for the sanitizers' traces,
# and far less to compile and link than full debugging information.
run "${TARN_TEST_BUILD:-$root/build-test}" -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_BENCH=OFF \
    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
run "${TARN_RELEASE_TEST_BUILD:-$root/build-release}" -DCMAKE_BUILD_TYPE=Release -DTARN_SANITIZE=OFF -DTARN_BENCH=ON
