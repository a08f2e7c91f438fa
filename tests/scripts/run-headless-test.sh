#!/usr/bin/env bash
# run.sh --headless and run.sh --demo --headless against a stand-in build:
# game and demo targets that build nothing and a loader that takes two shots
# numbered as the engine numbers them (the first free number), in the game's
# folder and in the demo's. A shot of the user's keeps its name whatever
# a list left behind says, and a headless run's shots go once the next run's
# are written, unless the user's own shot has since taken the name.
set -euo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
mkdir -p "$work/project" "$build/bin" "$build/demo" "$build/universe"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(standin NONE)
add_custom_target(demo)
add_custom_target(game)
CMAKE
cmake -S "$work/project" -B "$build" -G Ninja >/dev/null
touch "$build/deps-checked"
cat >"$build/bin/loader" <<'LOADER'
#!/usr/bin/env bash
for frame in 1 2; do
    n=0
    while [ -e "$(printf 'shot%04d.bmp' $n)" ]; do n=$((n + 1)); done
    echo "frame $frame, run $$" >"$(printf 'shot%04d.bmp' $n)"
done
LOADER
chmod +x "$build/bin/loader"

fail() {
    echo "run-headless-test: $*" >&2
    ls -l "$folder" >&2
    exit 1
}
headless() {
    TARN_BUILD=$build "$run" "${options[@]}" | grep -x "Screenshots: $1 in $folder" >/dev/null ||
        fail "the run did not report $1"
}
holds() {
    [ "$(cat "$folder/$1")" = "$2" ] || fail "$1 does not hold \"$2\""
}
shots() {
    [ "$(cd "$folder" && echo shot*.bmp)" = "$1" ] || fail "the shots are not $1"
}

for mode in demo universe; do
    folder=$build/$mode
    options=(--headless)
    [ $mode = universe ] || options=(--demo --headless)
    # A list from an earlier version names the user's shot.
    echo mine >"$folder/shot0000.bmp"
    echo shot0000.bmp >"$folder/headless-shots.txt"
    headless "shot0001.bmp shot0002.bmp"
    holds shot0000.bmp mine
    shots "shot0000.bmp shot0001.bmp shot0002.bmp"

    headless "shot0003.bmp shot0004.bmp"
    shots "shot0000.bmp shot0003.bmp shot0004.bmp"

    # The user removed a headless shot and F12 took its number.
    echo "mine too" >"$folder/shot0003.bmp"
    headless "shot0001.bmp shot0002.bmp"
    holds shot0000.bmp mine
    holds shot0003.bmp "mine too"
    shots "shot0000.bmp shot0001.bmp shot0002.bmp shot0003.bmp"
done
