#!/usr/bin/env bash
# Runs the README's two commands as root on a fresh Debian 12: a minimal
# debootstrap of bookworm in a new folder under /tmp, the committed tree cloned
# into it, then `./scripts/run.sh --headless`, `./scripts/run.sh --demo
# --headless` and `./scripts/test.sh` inside it.
# Run it as root when the packages or the build's requirements change:
#   ./scripts/fresh-check.sh [minutes]     (the bound on all three, 150)
# Everything inside runs in its own process and mount namespaces, so a run cut
# off at the bound leaves no process or mount behind; the folder is removed
# afterwards. Only deps.sh reaches the network, for the packages; the commands
# then run in a network namespace of their own with only loopback, so their
# tests cannot take the ports of other runs on the machine, nor reach out.
# The scripts take their job count from nproc, which OMP_NUM_THREADS bounds.
# Needs debootstrap and the Debian mirror (TARN_FRESH_MIRROR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-150}
mirror=${TARN_FRESH_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
    echo "fresh-check.sh: needs root and debootstrap (apt-get install debootstrap)" >&2
    exit 2
fi

work=$(mktemp -d /tmp/tarn-fresh.XXXXXX)
cleanup() {
    # The namespace took its mounts with it; refuse to delete through one left.
    if grep -q " $work/" /proc/mounts; then
        echo "fresh-check.sh: $work still has mounts; not removed" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

chroot_root=$work/root
echo "fresh-check: debootstrap bookworm into $chroot_root"
debootstrap --variant=minbase bookworm "$chroot_root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
git clone --quiet "$root" "$chroot_root/root/tarn"
git -C "$chroot_root/root/tarn" log -1 --format="fresh-check: commit %h %s"
cp /etc/resolv.conf "$chroot_root/etc/resolv.conf"

# Runs in the new namespaces, given the chroot's folder.
inside() {
    local r=$1
    # Terminals come from a devpts of the namespace's own, which /dev/ptmx
    # opens: without one the tests that need a terminal skip and apt warns.
    mount -t proc proc "$r/proc"
    mount -t sysfs sysfs "$r/sys"
    mount -t tmpfs shm "$r/dev/shm"
    mkdir -p "$r/dev/pts"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$r/dev/pts"
    [ -e "$r/dev/ptmx" ] || touch "$r/dev/ptmx"
    mount --bind "$r/dev/pts/ptmx" "$r/dev/ptmx"
    local chrooted=(chroot "$r" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8
                    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
                    ${OMP_NUM_THREADS:+OMP_NUM_THREADS=$OMP_NUM_THREADS})
    "${chrooted[@]}" /root/tarn/scripts/deps.sh
    # ctest counts a skipped case as passed: the optimised tests run again
    # verbosely to name the cases that skipped for want of something.
    local commands='cd /root/tarn && time ./scripts/run.sh --headless &&
                    time ./scripts/run.sh --demo --headless && time ./scripts/test.sh &&
                    { echo "fresh-check: the optimised tests again, naming the cases skipped:"
                      ctest --test-dir build-release -V -j "$(nproc)" |
                          grep -E "\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)|^[0-9]+% tests passed" || true; }'
    # The host's ip brings loopback up: the chroot has no ip of its own.
    unshare --net -- /bin/sh -c 'ip link set lo up && exec "$@"' sh \
        "${chrooted[@]}" /bin/bash -c "$commands"
}
status=0
timeout --kill-after=30 "${minutes}m" \
    unshare --mount --propagation private --pid --fork --kill-child -- \
    /bin/bash -euo pipefail -c "$(declare -f inside); inside \"\$0\"" "$chroot_root" || status=$?
case $status in
0) echo "fresh-check: all three commands passed" ;;
124 | 137) echo "fresh-check: cut off after $minutes minutes" ;;
*) echo "fresh-check: failed with status $status" ;;
esac
exit $status
