#!/usr/bin/env python3
"""Writes the seed inputs of savegame_fuzz into corpus/savegame_fuzz/: slot
files of a game that saves the session's records and nothing of its own,
versions 0, 1 and 2, and damaged ones."""
import struct

import loadout_seeds
from inventory_seeds import WHOLE as INVENTORY
from seed_corpus import write_corpus


def u32(value):
    return struct.pack('>I', value & 0xFFFFFFFF)


def string(text):
    if not text:
        return u32(0)
    return u32((len(text) + 1) | 0x80000000) + text.encode() + b'\0'


def flags(systems):
    data = u32(17) + u32(17) + u32(len(systems))
    for name, entries in systems:
        data += string(name) + u32(17) + u32(17) + u32(len(entries))
        data += b''.join(u32(index) + u32(bits) for index, bits in entries)
    return data


def visited(names):
    return u32(17) + u32(17) + u32(len(names)) + b''.join(string(n) for n in names)


def header(version):
    return u32(0x07564753) + u32(version) + u32(0) * 3


# The session's records, in the game's order.
RECORDS = INVENTORY + loadout_seeds.record()
TABLE = flags([('kestrel', [(4, 5), (0xFFFFFFFF, 8)]), ('lumen', [])])
write_corpus('savegame_fuzz', {
    'version1.sav': header(1) + string('before the gate') + RECORDS + TABLE + visited(['kestrel', 'lumen']),
    'version0.sav': string('old') + RECORDS + TABLE,
    'version2.sav': header(2) + string('newer') + RECORDS + TABLE,
    'zero_buckets.sav': header(1) + string('z') + RECORDS + u32(0) + u32(17) + u32(0) + visited([]),
    'huge_count.sav': header(1) + string('h') + RECORDS + u32(17) + u32(17) + u32(0x7FFFFFFF),
    'cut.sav': (header(1) + string('cut') + RECORDS + TABLE)[:-3],
    'inventory.sav': header(1) + string('cargo') + RECORDS + TABLE + visited(['kestrel']),
    'repeated.sav': header(1) + string('r') + RECORDS + flags([('kestrel', [(1, 1)]), ('kestrel', [(2, 2)])]) +
    visited(['a', 'a']),
})
