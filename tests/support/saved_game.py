#!/usr/bin/env python3
"""Decodes a whole saved game (a file archive, big-endian) chunk by chunk, independently of the
engine, through the readers of the session's records.

Usage: saved_game.py FILE
For each chunk in the file's order a line "chunk NAME BYTES", then its fields one per line: the
header (magic, version, three reserved words), the save's name, where the session started (system,
waypoint, act package), the objectives, the inventory, the loadout, the e-mail, the score, the
script globals, the script states, the application's name, the text tables, the geography flags
and the systems visited. A last line "rest N" gives the bytes left over.
"""
import sys

import inventory_chunk
import session_records
from archive_reader import print_decoded, read, read_string

GLOBAL_PAYLOADS = {0: "i32", 1: "f32", 2: "bool", 4: "str"}
GLOBAL_STATE = 3
INI = "map:str:map:str:array:str"


class Stream(session_records.Reader):
    """The records' reader, taking the archive reader's formats too (with their byte order)."""

    def take(self, fmt):
        return super().take(fmt.lstrip(">"))


def items(kinds):
    """A chunk of the archive reader's items, in order."""
    def decode(s, out):
        for kind in kinds.split():
            read(s, kind.split(":"), out)
    return decode


def record_list(s, out, name, fields):
    """A count, then that many records of the fields."""
    count = s.u32()
    out.append("%s %d" % (name, count))
    for _ in range(count):
        line = []
        for kind in fields.split():
            read(s, kind.split(":"), line)
        out.append(" ".join(line))


def nested_lists(s, out, name, inner, fields):
    """A count, then that many lists of records of the fields."""
    count = s.u32()
    out.append("%s %d" % (name, count))
    for _ in range(count):
        record_list(s, out, inner, fields)


def loadout(s, out):
    out.append("ship %d" % s.u32())
    for template in ("template", "turret template", "turret template"):
        out.append(template)
        read(s, INI.split(":"), out)
    nested_lists(s, out, "property overrides", "overrides", "str value")
    nested_lists(s, out, "system upgrades", "upgrades", "str")
    out.append("cargo %d" % s.i32())
    record_list(s, out, "ship loadouts", "u32 str")
    out.append("vital systems %d" % s.i32())
    out.append("reserved %d %d" % (s.u32(), s.u32()))
    record_list(s, out, "programs", "str")
    nested_lists(s, out, "launcher magazines", "magazine", "i32")
    out.append("unused cargo slots %d" % s.i32())
    out.append("salvo fire %s" % s.flag())
    out.append("pylons %d %d" % (s.i32(), s.i32()))
    record_list(s, out, "subsim avatars", "str")
    flags = [s.flag() for _ in range(4)]
    out.append("active %s remote fighter %s turret fighters %s %s" % tuple(flags))


def script_state(s, out):
    progress, function = s.i32(), read_string(s)
    out.append("state %s progress %d" % (function, progress))
    record_list(s, out, "properties", "str value")


def script_globals(s, out):
    count = s.u32()
    out.append("globals %d" % count)
    for _ in range(count):
        name, kind, access = read_string(s), s.u32(), s.u32()
        if kind == GLOBAL_STATE:
            out.append("global %s state access %d" % (name, access))
            script_state(s, out)
            continue
        value = []
        if kind in GLOBAL_PAYLOADS:
            read(s, [GLOBAL_PAYLOADS[kind]], value)
        out.append("global %s type %d access %d %s" % (name, kind, access, " ".join(value)))


def script_states(s, out):
    count = s.u32()
    out.append("states %d" % count)
    for _ in range(count):
        script_state(s, out)


def systems_visited(s, out):
    buckets, initial, count = s.u32(), s.u32(), s.u32()
    out.append("buckets %d initial %d count %d" % (buckets, initial, count))
    for _ in range(count):
        out.append("visited %s" % read_string(s))


CHUNKS = [
    ("header", items("u32 u32 u32 u32 u32")),
    ("name", items("str")),
    ("start", items("str str str")),
    ("objectives", session_records.objectives),
    ("inventory", inventory_chunk.decode),
    ("loadout", loadout),
    ("email", session_records.email),
    ("score", session_records.score),
    ("globals", script_globals),
    ("states", script_states),
    ("application", items("str str str bool")),
    ("text", items("array:str")),
    ("geography", items("map:str:map:u32:u32")),
    ("visited", systems_visited),
]


def chunks(s, out):
    for name, decode in CHUNKS:
        start, lines = s.at, []
        decode(s, lines)
        out.append("chunk %s %d" % (name, s.at - start))
        out.extend(lines)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print_decoded(sys.argv[1], Stream, chunks)
