#!/usr/bin/env python3
"""Writes the seed inputs of inventory_fuzz into corpus/inventory_fuzz/: the
inventory's chunk of a saved game (the faction table, then units,
categories, supersets, manufacture units, trades and ship flags), whole and
damaged."""
import struct

from seed_corpus import write_corpus

ALLEGIANCES = [a for a in range(1, 55) if a != 8]


def u32(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def string(text):
    if not text:
        return u32(0)
    return u32((len(text) + 1) | 0x80000000) + text.encode() + b"\0"


def factions(named):
    """The faction table: the named allegiances' records, neutral ones elsewhere."""
    def record(name, allegiance):
        return string(name) + u32(55) + struct.pack(">f", 0.0) * 55 + u32(allegiance)
    return b"".join(record(named[a], a) if a in named else record("Neutral", 0) for a in ALLEGIANCES)


def subsets(entries):
    return u32(len(entries)) + b"".join(string(n) + string(e) + u32(f) + u32(l) for n, e, f, l in entries)


def trade(allegiance, offered_units, offered, cargo_class, wanted_units, wanted, offers):
    return b"".join(u32(v) for v in (allegiance, offered_units, offered, cargo_class, wanted_units, wanted, offers))


def chunk(types, categories, supersets, manufacture, trades, ships):
    data = factions({1: "navy", 2: "raiders"}) + u32(len(types))
    data += b"".join(u32(t) + u32(units | (0x80000000 if new else 0)) for t, units, new in types)
    data += subsets(categories) + subsets(supersets) + u32(manufacture)
    return data + u32(len(trades)) + b"".join(trades) + u32(ships)


# A whole chunk: factions, units, tables, manufacture units, trades and ships.
WHOLE = chunk([(0, 6, True), (1, 2, False), (4, 1, False)],
              [("Goods", "", 0, 2), ("Systems", "enc", 4, 5)], [("All", "", 0, 1)], 12,
              [trade(1, 1, 0, 2, 2, 0, -1), trade(2, 3, 4, 1, 1, 1, 2)], 3)
SEEDS = {
    "whole.bin": WHOLE,
    "truncated.bin": WHOLE[:-9],
    "types_beyond.bin": chunk([(0xFFFFFFFF, 5, True), (3, 7, False), (70000, 1, False)], [], [], 0, [], 1),
    "huge_counts.bin": factions({}) + u32(0x7FFFFFFF),
    "huge_subsets.bin": factions({}) + u32(0) + u32(0x00FFFFFF),
    "wild_bounds.bin": chunk([(0, 1, False)], [("Wide", "", -5, 0x7FFFFFFF), ("Back", "", 9, 2)],
                             [("Far", "", 0, 60000), ("", "", -1, -1)], -7,
                             [trade(99, -1, 1000, 7, -3, -1, 0), trade(0xFFFFFFFF, 1, 0, 2, 1, 0, 1)], 0xFFFFFFFF),
    "huge_trades.bin": chunk([], [], [], 0, [], 0)[:-8] + u32(0x00FFFFFF) + u32(0),
}

if __name__ == "__main__":
    write_corpus("inventory_fuzz", SEEDS)
