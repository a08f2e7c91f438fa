#!/usr/bin/env python3
"""Writes the seed inputs of faction_fuzz into corpus/faction_fuzz/."""
import struct

from seed_corpus import string, u32, write_corpus

ALLEGIANCES = [a for a in range(1, 55) if a != 8]


def record(name, feelings, allegiance):
    return string(name) + u32(len(feelings)) + b"".join(struct.pack(">f", f) for f in feelings) + u32(allegiance)


def table(records):
    """A whole table: the given records by allegiance, neutral ones elsewhere."""
    neutral = record("Neutral", [0.0] * 55, 0)
    return b"".join(records.get(a, neutral) for a in ALLEGIANCES)


def own(allegiance, extra=None):
    feelings = [0.0] * 55
    feelings[allegiance] = 1.0
    for index, value in (extra or {}).items():
        feelings[index] = value
    return feelings


write_corpus("faction_fuzz", {
    "navy_and_raiders.bin": table({1: record("navy", own(1, {2: -0.8}), 1),
                                   2: record("raiders", own(2, {1: -0.8}), 2)}),
    "short_feelings.bin": table({1: record("short", [0.5, 1.0], 1)}),
    "bad_allegiance.bin": record("navy", own(1), 1) + record("far", [0.0], 55),
    "huge_count.bin": string("navy") + u32(0x7FFFFFFF),
    "truncated.bin": table({})[:300],
})
