#!/usr/bin/env python3
"""Decodes the inventory's chunk of a saved game (a persistent archive,
big-endian) field by field, independently of the engine.

Usage: inventory_chunk.py FILE
One line per record: the 53 faction records (allegiances 1 to 54 but 8) as
"faction ALLEGIANCE NAME FEELINGS", then the cargo types with their units and
new flag, the category and superset tables, the manufacture units, the open
trades, the ship flags and "rest N", the bytes left over.
"""
import sys

from archive_reader import Stream, print_decoded, read_string

FACTION_RECORDS = 53


def decode(s, out):
    """Appends the chunk's lines to out, from the stream's place to the chunk's end."""
    for _ in range(FACTION_RECORDS):
        name = read_string(s)
        feelings = [s.take(">f") for _ in range(s.take(">I"))]
        allegiance = s.take(">i")
        out.append("faction %d %s %d" % (allegiance, name, len(feelings)))
    count = s.take(">I")
    out.append("types %d" % count)
    for _ in range(count):
        number, word = s.take(">I"), s.take(">I")
        out.append("type %d units %d new %d" % (number, word & 0x7FFFFFFF, word >> 31))
    for table, tables in (("category", "categories"), ("superset", "supersets")):
        count = s.take(">I")
        out.append("%s %d" % (tables, count))
        for _ in range(count):
            name, encyclopaedia = read_string(s), read_string(s)
            out.append("%s '%s' '%s' %d %d" % (table, name, encyclopaedia, s.take(">i"), s.take(">i")))
    out.append("manufacture %d" % s.take(">i"))
    count = s.take(">I")
    out.append("trades %d" % count)
    for _ in range(count):
        allegiance = s.take(">I")
        numbers = [s.take(">i") for _ in range(6)]
        out.append("trade faction %d offered %d of %d class %d wanted %d of %d offers %d"
                   % (allegiance, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]))
    out.append("ships %d" % s.take(">I"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print_decoded(sys.argv[1], Stream, decode)
