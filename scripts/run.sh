#!/usr/bin/env bash
# Runs the scene demo: builds what it needs optimised (which generates its
# content into build/demo; a fresh machine gets its packages first) and starts
# the launcher there in a window.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: run.sh [--headless] [--help]
Builds the scene demo into build/ and starts it in a window (F12 takes a screenshot).
  --headless  run without a display or sound card, through the demo's event
              script, which presses keys, drags the model and takes screenshots,
              and leave the screenshots in build/demo
  --help      show this and exit
USAGE
}

headless=0
for argument in "$@"; do
    case $argument in
    --headless) headless=1 ;;
    --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $argument" >&2; usage >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARN_BUILD:-$root/build}
"$root/scripts/build.sh" demo
cd "$build/demo"
if [ $headless -eq 0 ]; then
    exec "$build/bin/loader"
fi

# The shots the previous headless run wrote make room for this run's, which
# take the same numbers; shots taken with F12 in a window stay.
written=headless-shots.txt
if [ -f $written ]; then
    grep -x 'shot[0-9]\{4\}\.bmp' $written | xargs -r rm -f
fi
ls shot*.bmp 2>/dev/null | sort >headless-before.txt || true
# The script quits the demo; the frame bound only ends a run whose quit went astray.
"$build/bin/loader" --headless --frames 100 --events headless.events
ls shot*.bmp 2>/dev/null | sort | comm -13 headless-before.txt - >$written || true
rm headless-before.txt
echo "Screenshots: $(tr '\n' ' ' <$written)in $build/demo"
