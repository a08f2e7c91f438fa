#!/usr/bin/env python3
"""The interpreter benchmarks against their Lua versions, both timed the same way.

Each side runs in a process of its own and reports the processor time of one run of
its program (Lua's os.clock, the benchmark's CPU time, both the process's own
accounting), in rounds that take the two sides in turn, alternating which goes
first. Prints every program's median times and the median of the rounds' ratios
Quill / Lua. Pin the whole run to one core (taskset -c N) on a shared machine.

usage: compare.py BENCH_INTERPRETER [ROUNDS] [LUA]
"""

import json
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Quill benchmark, Lua script.
PROGRAMS = [
    ("integer loop", "BM_QuillIntegerLoop/0", "intloop.lua"),
    ("float loop", "BM_QuillFloatLoop/0", "floatloop.lua"),
    ("recursive fib", "BM_QuillRecursiveCall/0", "fib.lua"),
    ("native call", "BM_QuillNativeCallLoop", "nativecall.lua"),
]

UNIT_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def quill_microseconds(bench, name):
    output = subprocess.run(
        [bench, "--benchmark_filter=^" + re.escape(name) + "$", "--benchmark_format=json"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    run = json.loads(output)["benchmarks"][0]
    if run.get("error_occurred"):
        raise RuntimeError(name + ": " + run.get("error_message", "failed"))
    return run["cpu_time"] * UNIT_MICROSECONDS[run["time_unit"]]


def lua_microseconds(lua, script):
    output = subprocess.run([lua, os.path.join(HERE, script)], check=True, capture_output=True, text=True).stdout
    return float(re.search(r" in ([0-9.]+) us", output).group(1))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    lua = sys.argv[3] if len(sys.argv) > 3 else "lua5.4"
    for label, name, script in PROGRAMS:
        quill, reference, ratios = [], [], []
        for round_number in range(rounds):
            if round_number % 2 == 0:
                reference.append(lua_microseconds(lua, script))
                quill.append(quill_microseconds(bench, name))
            else:
                quill.append(quill_microseconds(bench, name))
                reference.append(lua_microseconds(lua, script))
            ratios.append(quill[-1] / reference[-1])
        print(
            "%-14s Quill %9.1f us  Lua %9.1f us  ratio %.3f (rounds %.3f-%.3f)"
            % (
                label,
                statistics.median(quill),
                statistics.median(reference),
                statistics.median(ratios),
                min(ratios),
                max(ratios),
            )
        )


if __name__ == "__main__":
    main()
