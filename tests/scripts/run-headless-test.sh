#!/usr/bin/env bash
# run.sh --headless against a stand-in build: a demo target that builds
# nothing and a loader that takes two shots numbered as the engine numbers
# them (the first free number). A shot of the user's keeps its name whatever
# a list left behind says, and a headless run's shots go once the next run's
# are written, unless the user's own shot has since taken the name.
set -euo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
mkdir -p "$work/project" "$build/bin" "$build/demo"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(standin NONE)
add_custom_target(demo)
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
demo=$build/demo

fail() {
    echo "run-headless-test: $*" >&2
    ls -l "$demo" >&2
    exit 1
}
headless() {
    TARN_BUILD=$build "$run" --headless | grep -x "Screenshots: $1 in $demo" >/dev/null ||
        fail "the run did not report $1"
}
holds() {
    [ "$(cat "$demo/$1")" = "$2" ] || fail "$1 does not hold \"$2\""
}
shots() {
    [ "$(cd "$demo" && echo shot*.bmp)" = "$1" ] || fail "the shots are not $1"
}

# A list from an earlier version names the user's shot.
echo mine >"$demo/shot0000.bmp"
echo shot0000.bmp >"$demo/headless-shots.txt"
headless "shot0001.bmp shot0002.bmp"
holds shot0000.bmp mine
shots "shot0000.bmp shot0001.bmp shot0002.bmp"

headless "shot0003.bmp shot0004.bmp"
shots "shot0000.bmp shot0003.bmp shot0004.bmp"

# The user removed a headless shot and F12 took its number.
echo "mine too" >"$demo/shot0003.bmp"
headless "shot0001.bmp shot0002.bmp"
holds shot0000.bmp mine
holds shot0003.bmp "mine too"
shots "shot0000.bmp shot0001.bmp shot0002.bmp shot0003.bmp"
