#!/usr/bin/env bash
# usage: package-statics-test.sh GAME_LIBRARY ENGINE_LIBRARY PACKAGE_LIBRARY...
# A script package is opened locally, after the game library was, so a
# variable that the package defines itself binds the package to its own copy
# unless the launcher's engine library, found first, defines it too: a
# singleton's instance or a class static the game sets and the package never
# sees. Fails naming every package variable the game library also defines.
# Type information compares by name and the standard library's tag constants
# hold nothing, so their copies are left out.
set -u
game=$1
engine=$2
shift 2

defined_data() {
    nm -D --defined-only "$1" | awk 'NF == 3 && $2 ~ /^[BDGSVu]$/ && $3 !~ /^_ZT[IS]|^_ZSt/ { print $3 }' | sort -u
}

owned=$(comm -23 <(defined_data "$game") <(defined_data "$engine"))
[ -n "$owned" ] || { echo "no variables read from $game"; exit 1; }
status=0
for package in "$@"; do
    copies=$(comm -12 <(defined_data "$package") <(echo "$owned"))
    if [ -n "$copies" ]; then
        echo "$(basename "$package") has its own copy of:"
        c++filt <<<"$copies" | sed 's/^/  /'
        status=1
    fi
done
exit $status
