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

# This run's shots are those that were not there before it. The previous
# headless run's shots go once this run has written its own, and only those
# still as that run wrote them: a name it listed may since be a shot taken
# with F12.
written="headless-shots.txt"
ls shot*.bmp 2>/dev/null | sort >headless-before.txt || true
# The script quits the demo; the frame bound only ends a run whose quit went astray.
"$build/bin/loader" --headless --frames 100 --events headless.events
mapfile -t shots < <(ls shot*.bmp 2>/dev/null | sort | comm -13 headless-before.txt - || true)
rm headless-before.txt
if [ -f $written ]; then
    while read -r sum name; do
        if [[ $name =~ ^shot[0-9]{4}\.bmp$ ]] && [ -f "$name" ] && [ "$(sha256sum <"$name")" = "$sum  -" ]; then
            rm -f -- "$name"
        fi
    done <$written
fi
if [ ${#shots[@]} -eq 0 ]; then
    : >$written
else
    sha256sum -- "${shots[@]}" >$written
fi
echo "Screenshots: ${shots[*]} in $build/demo"
