#!/usr/bin/env bash
# Runs the game, or with --demo the scene demo: builds what it needs
# optimised (which generates its content into build/universe or build/demo;
# a fresh machine gets its packages first) and starts the launcher there in a
# window.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: run.sh [--headless] [--demo] [--help]
Builds the game into build/ and starts it in a window at its main menu (F12 takes a screenshot).
  --headless  run without a display or sound card, on SDL's dummy drivers, through
              an event script on a clock of 33 ms a frame, and leave the
              screenshots in the run's folder: for the game, the main menu, the
              credits, the loading bar, the story's prelude, the flight, the base,
              the PDA, its Movies page and the movie it plays again; its Save page
              saves the game in slot 1
  --demo      the engine's scene demo instead, in build/demo (with --headless its
              script presses keys, drags the model and takes screenshots)
  --help      show this and exit
USAGE
}

headless=0
demo=0
for argument in "$@"; do
    case $argument in
    --headless) headless=1 ;;
    --demo) demo=1 ;;
    --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $argument" >&2; usage >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARN_BUILD:-$root/build}
if [ $demo -eq 1 ]; then
    target=demo
    folder=$build/demo
    launch=("$build/bin/loader")
    # The script quits the demo; the frame bound only ends a run whose quit went astray.
    script=(--frames 100 --events headless.events)
else
    target=game
    folder=$build/universe
    launch=("$build/bin/loader" -ac orrery2.qcGame)
    script=(--step 33 --seed 1 --frames 268 --events game.events)
fi
"$root/scripts/build.sh" $target
cd "$folder"
if [ $headless -eq 0 ]; then
    exec "${launch[@]}"
fi

# This run's shots are those that were not there before it. The previous
# headless run's shots go once this run has written its own, and only those
# still as that run wrote them: a name it listed may since be a shot taken
# with F12.
written="headless-shots.txt"
ls shot*.bmp 2>/dev/null | sort >headless-before.txt || true
"${launch[@]}" --headless "${script[@]}"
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
echo "Screenshots: ${shots[*]} in $folder"
