#!/usr/bin/env python3
"""Writes the seed inputs of savegame_fuzz into corpus/savegame_fuzz/: slot
files of a game that saves the session's records, versions 0, 1 and 2, and
damaged ones."""
import struct

import loadout_seeds
from inventory_seeds import WHOLE as INVENTORY
from seed_corpus import string, u32, write_corpus


def flags(systems):
    data = u32(17) + u32(17) + u32(len(systems))
    for name, entries in systems:
        data += string(name) + u32(17) + u32(17) + u32(len(entries))
        data += b''.join(u32(index) + u32(bits) for index, bits in entries)
    return data


def visited(names):
    return u32(17) + u32(17) + u32(len(names)) + b''.join(string(n) for n in names)


def u64(value):
    return struct.pack('>Q', value)


def objectives(entries, next_sequence):
    return u32(len(entries)) + b''.join(string(k) + u32(n) + u32(s) for k, n, s in entries) + u32(next_sequence)


def mail(subject, sender, body, ident, read, urgent):
    return string(subject) + string(sender) + string(body) + u32(ident) + bytes([read, urgent])


def email(inbox, archive, next_id):
    return u32(len(inbox)) + b''.join(inbox) + u32(len(archive)) + b''.join(archive) + u32(next_id)


def score(kills, counters):
    return b''.join(u32(k) for k in kills) + u32(sum(kills)) + u32(10 * sum(kills)) + \
        b''.join(u64(c) for c in counters) + u32(2) + u32(300)


# The session's records in the game's order: objectives, inventory, loadout, e-mail, score.
NO_OBJECTIVES = objectives([], 0)
NO_MAIL_AND_SCORE = email([], [], 1) + score([0] * 19, [0] * 4)
LOADOUT = loadout_seeds.record()
EMPTY_RECORDS = NO_OBJECTIVES + INVENTORY + LOADOUT + NO_MAIL_AND_SCORE
RECORDS = objectives([('reach_lumen', 0, 1), ('dock', 2, 0)], 3) + INVENTORY + LOADOUT + \
    email([mail('Berth', 'Traffic', 'email_body_welcome', 1, 0, 1)],
          [mail('Orders', 'Navy', 'email_body_patrol', 2, 1, 0)], 3) + \
    score([1] * 19, [1 << 40, 7, 3, 1])


def header(version):
    return u32(0x07564753) + u32(version) + u32(0) * 3


TABLE = flags([('kestrel', [(4, 5), (0xFFFFFFFF, 8)]), ('lumen', [])])
write_corpus('savegame_fuzz', {
    'version1.sav': header(1) + string('before the gate') + RECORDS + TABLE + visited(['kestrel', 'lumen']),
    'version0.sav': string('old') + EMPTY_RECORDS + TABLE,
    'version2.sav': header(2) + string('newer') + RECORDS + TABLE,
    'zero_buckets.sav': header(1) + string('z') + EMPTY_RECORDS + u32(0) + u32(17) + u32(0) + visited([]),
    'huge_count.sav': header(1) + string('h') + EMPTY_RECORDS + u32(17) + u32(17) + u32(0x7FFFFFFF),
    'cut.sav': (header(1) + string('cut') + RECORDS + TABLE)[:-3],
    'inventory.sav': header(1) + string('cargo') + EMPTY_RECORDS + TABLE + visited(['kestrel']),
    'repeated.sav': header(1) + string('r') + EMPTY_RECORDS + flags([('kestrel', [(1, 1)]), ('kestrel', [(2, 2)])]) +
    visited(['a', 'a']),
    'huge_objectives.sav': header(1) + string('o') + u32(0x7FFFFFFF) + TABLE,
    'huge_inbox.sav': header(1) + string('i') + NO_OBJECTIVES + INVENTORY + LOADOUT + u32(0x10000000) + TABLE,
    'held_ids.sav': header(1) + string('d') + NO_OBJECTIVES + INVENTORY + LOADOUT +
    email([mail('a', 'b', 'c', 2, 0, 0), mail('a', 'b', 'c', 3, 0, 0)], [mail('a', 'b', 'c', 0xFFFFFFFF, 1, 0)],
          2) + score([0] * 19, [0] * 4) + TABLE + visited([]),
})
