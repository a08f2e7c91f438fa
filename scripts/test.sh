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

configure() {
    local build=$1
    shift
    cmake -S "$root" -B "$build" -G Ninja -DTARN_WERROR=ON -DTARN_TESTS=ON "${python[@]}" "$@"
}
jobs=$(nproc)

# The benchmarks are built (not run) once, optimised as they are meant to run.
# The sanitised build keeps line tables only: enough for the sanitizers' traces,
# and far less to compile and link than full debugging information.
sanitized=${TARN_TEST_BUILD:-$root/build-test}
optimised=${TARN_RELEASE_TEST_BUILD:-$root/build-release}
configure "$sanitized" -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_BENCH=OFF \
    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
configure "$optimised" -DCMAKE_BUILD_TYPE=Release -DTARN_SANITIZE=OFF -DTARN_BENCH=ON

# The optimised build compiles beside the sanitized build and its tests, at the
# lowest priority: it takes only the time they leave a core idle (a build's
# last links, the tests that run alone or wait on other processes), so it
# slows neither. Its output follows theirs. Ninja itself, so that stopping it
# stops its compilers; in this session, where its priority counts against
# theirs (a session of its own would be scheduled as their equal).
optimised_log="$optimised/build.log"
nice -n 19 ninja -C "$optimised" -j "$jobs" >"$optimised_log" 2>&1 &
optimised_build=$!
trap 'kill "$optimised_build" 2>/dev/null || true' EXIT

cmake --build "$sanitized" -j "$jobs"
ctest --test-dir "$sanitized" --output-on-failure -j "$jobs"

built=0
wait "$optimised_build" || built=$?
trap - EXIT
cat "$optimised_log"
[ "$built" -eq 0 ] || exit "$built"
ctest --test-dir "$optimised" --output-on-failure -j "$jobs"
