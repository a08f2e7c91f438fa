#!/usr/bin/env python3
"""The main flight's frame rate, headless, as a player's machine would draw it.

Copies a build's universe with the main flight's act and events into a folder
of its own, then runs the loader there for a long and a short number of frames
and takes the processor time of the frames between (the loader's start and the
universe's load cancel out). Each variant is a library folder put first on the
library path (empty: the build's own), so that one build's libraries run
against another's; the rounds take the variants in turn. Prints each variant's
median frames a second and, for two, the median of the rounds' ratios.
A size other than the game's own goes to the loader as --size. Pin it to one
core (CORE, 14 by default) on a shared machine.

usage: flight_fps.py BUILD ROUNDS [WIDTHxHEIGHT] [NAME=LIBRARY_FOLDER ...]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LONG, SHORT = 1000, 60


def flight_folder(build):
    folder = tempfile.mkdtemp(prefix="flight_fps")
    universe = os.path.join(folder, "universe")
    shutil.copytree(os.path.join(build, "universe"), universe)
    shutil.rmtree(os.path.join(universe, "saves"), ignore_errors=True)
    os.makedirs(os.path.join(universe, "saves"))
    shutil.copy(os.path.join(build, "tests", "mainflight", "qsampleact.pkg"),
                os.path.join(universe, "resource", "packages"))
    shutil.copy(os.path.join(HERE, "..", "tests", "game", "frontend", "mainflight", "main.events"), universe)
    return folder, universe


def cpu_seconds(loader, library, frames, universe, size):
    env = dict(os.environ)
    if library:
        env["LD_LIBRARY_PATH"] = library
    process = subprocess.Popen(
        ["taskset", "-c", os.environ.get("CORE", "14"), loader, "-ac", "orrery2.qcGame", "--headless", "--step", "33",
         "--seed", "1", "--frames", str(frames), "--events", "main.events"] + (["--size", size] if size else []),
        cwd=universe, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise RuntimeError("the flight failed with status %d" % status)
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, rounds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    rest = sys.argv[3:]
    size = rest.pop(0) if rest and "=" not in rest[0] else None
    variants = [tuple(variant.split("=", 1)) for variant in rest] or [("build", "")]
    loader = os.path.join(build, "bin", "loader")
    folder, universe = flight_folder(build)
    rates = {name: [] for name, _ in variants}
    try:
        for round_number in range(rounds):
            for name, library in variants:
                long = cpu_seconds(loader, library, LONG, universe, size)
                short = cpu_seconds(loader, library, SHORT, universe, size)
                rates[name].append((LONG - SHORT) / (long - short))
            print(round_number, " ".join("%s %.1f" % (name, rates[name][-1]) for name, _ in variants), flush=True)
    finally:
        shutil.rmtree(folder)
    for name, _ in variants:
        print("%s: median %.1f frames a second" % (name, statistics.median(rates[name])))
    if len(variants) == 2:
        (first, _), (second, _) = variants
        ratios = [b / a for a, b in zip(rates[first], rates[second])]
        print("%s / %s: median ratio %.3f" % (second, first, statistics.median(ratios)))


if __name__ == "__main__":
    main()
