#!/usr/bin/env bash
# Builds optimised into build/bin: everything, or only the targets named
# (./scripts/build.sh demo). The package check and CMake's configure step run
# for a new build folder and after deps.sh changes; otherwise the build itself
# notices changed sources and build files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARN_BUILD:-$root/build}
if [ ! -f "$build/build.ninja" ] || [ "$root/scripts/deps.sh" -nt "$build/deps-checked" ]; then
    "$root/scripts/deps.sh"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF
    touch "$build/deps-checked"
fi
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
