#!/usr/bin/env bash
# Fuzzes one target with libFuzzer: ./scripts/fuzz.sh ini_fuzz 600
# The target is built by CMake exactly as the replay build makes it (its sources,
# libraries and plug-ins), only linked with libFuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh <target> [seconds]}
seconds=${2:-600}
build=${TARN_FUZZ_BUILD:-$root/build-fuzz}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
      -DTARN_SANITIZE=ON -DTARN_TESTS=OFF -DTARN_BENCH=OFF -DTARN_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target "$target"
mkdir -p "$root/fuzz/corpus/$target"
# New inputs go into the first folder; the universe's own files, for the targets
# that read them, come from the second.
content=("$build/fuzz_content/$target")
[ -d "${content[0]}" ] || content=()
"$build/bin/$target" -max_total_time="$seconds" "$root/fuzz/corpus/$target" "${content[@]}"
