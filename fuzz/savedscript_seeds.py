#!/usr/bin/env python3
"""Writes the seed inputs of savedscript_fuzz into corpus/savedscript_fuzz/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u32(value):
    return struct.pack(">I", value)


def string(text):
    if not text:
        return u32(0)
    return u32((len(text) + 1) | 0x80000000) + text.encode() + b"\0"


def state(progress, function, properties):
    data = u32(progress & 0xFFFFFFFF) + string(function) + u32(len(properties))
    for name, text in properties:
        # A string value: its type number (5), then the string.
        data += string(name) + u32(5) + string(text)
    return data


def globals_table():
    entries = [
        string("lives") + u32(0) + u32(2) + u32(3),
        string("speed") + u32(1) + u32(1) + struct.pack(">f", 1.5),
        string("done") + u32(2) + u32(2) + b"\1",
        string("mission") + u32(3) + u32(2) + state(2, "story.mission", [("name", "first")]),
        string("greeting") + u32(4) + u32(2) + string("hello"),
        string("ships") + u32(5) + u32(2),
        string("odd") + u32(99) + u32(2),
    ]
    return u32(len(entries)) + b"".join(entries)


def states():
    return u32(2) + state(1, "story.main", [("name", "main")]) + state(-4, "ai.patrol", [])


def write(name, data):
    folder = os.path.join(HERE, "corpus", "savedscript_fuzz")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


write("globals_and_states.bin", globals_table() + states())
write("huge_counts.bin", u32(0x7FFFFFFF) + u32(0x7FFFFFFF))
write("truncated_state.bin", u32(1) + string("s") + u32(3) + u32(2) + u32(5))
