#!/usr/bin/env bash
# Builds the optimised engine, game, plug-ins and tools into build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARN_BUILD:-$root/build}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
echo "Built into $build/bin"
