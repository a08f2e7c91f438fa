#!/usr/bin/env bash
# Runs the scene demo: installs what is missing, builds optimised (which
# generates the demo's content into build/demo) and starts the launcher there
# in a window. With --headless it runs on SDL's dummy drivers for a fixed
# number of frames, pressing keys through the demo's event script, and leaves
# its screenshots (shot0000.bmp first) in build/demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARN_BUILD:-$root/build}
"$root/scripts/build.sh"
cd "$build/demo"
if [ "${1:-}" = "--headless" ]; then
    rm -f shot*.bmp
    "$build/bin/loader" --headless --frames 40 --events headless.events
    echo "Screenshots: $(ls shot*.bmp | tr '\n' ' ')in $build/demo"
else
    exec "$build/bin/loader"
fi
