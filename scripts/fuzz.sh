#!/usr/bin/env bash
# Fuzzes one target with libFuzzer: ./scripts/fuzz.sh ini_fuzz 600
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh <target> [seconds]}
seconds=${2:-600}
build=${TARN_FUZZ_BUILD:-$root/build-fuzz}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
      -DTARN_SANITIZE=ON -DTARN_TESTS=OFF -DTARN_BENCH=OFF -DTARN_FUZZ=OFF >/dev/null
cmake --build "$build" --target tarn
# Targets of the platform stand-ins link their libraries; the graphics device's
# target also needs the plug-in it loads.
extra=()
glint_targets=" immediate_fuzz texture_fuzz model_render_fuzz "
if [ "$target" = raster_fuzz ] || [[ "$glint_targets" == *" $target "* ]]; then
  cmake --build "$build" --target d3d7
  extra=(-ld3d7 -lraster $(pkg-config --libs sdl2))
fi
if [[ "$glint_targets" == *" $target "* ]]; then
  cmake --build "$build" --target glint
fi
# A target may list further sources (test doubles) in <target>.sources.
if [[ -f "$root/fuzz/$target.sources" ]]; then
  while read -r source; do extra+=("$root/$source"); done <"$root/fuzz/$target.sources"
fi
mkdir -p "$root/fuzz/corpus/$target"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/src" -I"$root/tests" $(pkg-config --cflags sdl2) \
        "$root/fuzz/$target.cpp" -L"$build/bin" "${extra[@]}" -ltarn -Wl,-rpath,"$build/bin" \
        -o "$build/$target"
"$build/$target" -max_total_time="$seconds" "$root/fuzz/corpus/$target"
