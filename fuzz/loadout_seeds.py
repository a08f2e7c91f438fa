#!/usr/bin/env python3
"""Writes the seed inputs of loadout_fuzz into corpus/loadout_fuzz/: loadout
records of a saved game, whole, inconsistent and damaged."""
from seed_corpus import string, u32, write_corpus


def boolean(value):
    return b'\1' if value else b'\0'


def strings(texts):
    return u32(len(texts)) + b''.join(string(t) for t in texts)


def table(entries):
    """A map in its archive form: bucket counts, count, then key and value."""
    return u32(17) + u32(17) + u32(len(entries)) + b''.join(string(k) + v for k, v in entries)


def ini(sections):
    return table([(name, table([(key, strings(values)) for key, values in keys])) for name, keys in sections])


SHIP = ini([('Subsims', [('template', ['ini:/sims/systems/fighter_heat_sink', 'ini:/subsims/mountpoints/lds',
                                       'ini:/subsims/weapons/fighter_launcher']),
                         ('null', ['', '', 'pylon1'])]),
            ('Modifiers', [('template', ['ini:/upgrades/plating'])])])
FIGHTER = ini([('Subsims', [('template', ['ini:/subsims/weapons/fighter_cannon'])])])
EMPTY = ini([])
INT_VALUE = u32(1) + u32(9)
STRING_VALUE = u32(5) + string('x')


def record(ship=3, templates=(SHIP, EMPTY, FIGHTER), overrides=((('power', INT_VALUE),), ()),
           upgrades=(('ini:/upgrades/cooler',),), loadouts=((2, 'a'), (5, 'b'), (0, 'c'), (3, 'd'), (1, 'e')),
           programs=('ini:/subsims/programs/zoom',), magazines=((), (), (0, 1)), pylons=(2, -1),
           avatars=('', 'gun'), flags=(True, True, False, True)):
    data = u32(ship) + b''.join(templates)
    data += u32(len(overrides)) + b''.join(u32(len(o)) + b''.join(string(n) + v for n, v in o) for o in overrides)
    data += u32(len(upgrades)) + b''.join(strings(u) for u in upgrades)
    data += u32(42) + u32(len(loadouts)) + b''.join(u32(i) + string(n) for i, n in loadouts)
    data += u32(9) + u32(0xDEADBEEF) + u32(7) + strings(programs)
    data += u32(len(magazines)) + b''.join(u32(len(m)) + b''.join(u32(i) for i in m) for m in magazines)
    data += u32(7) + boolean(True) + u32(pylons[0]) + u32(pylons[1]) + strings(avatars)
    return data + b''.join(boolean(f) for f in flags)


def main():
    write_corpus('loadout_fuzz', {
        'whole.bin': record(),
        'empty_ship.bin': record(ship=0, templates=(EMPTY, EMPTY, EMPTY), overrides=(), upgrades=(), programs=(),
                                 magazines=(), pylons=(-1, -1), avatars=(), flags=(False,) * 4),
        'few_loadouts.bin': record(ship=4, loadouts=((1, 'a'),)),
        'bad_ship.bin': record(ship=5),
        'magazine_past_subsims.bin': record(magazines=((3,),)),
        'negative_pylon.bin': record(pylons=(-2, 0)),
        'string_override.bin': record(overrides=((('name', STRING_VALUE), ('power', INT_VALUE)),)),
        'huge_count.bin': u32(1) + EMPTY + EMPTY + EMPTY + u32(0x7FFFFFFF),
        'cut.bin': record()[:-3],
    })


if __name__ == '__main__':
    main()
