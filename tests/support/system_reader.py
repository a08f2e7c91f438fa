#!/usr/bin/env python3
"""Decodes a packed star-system file independently of the game.

Usage: system_reader.py FILE
One line per record: index, type, name, parent, position (%.17g), then the
fields of its type (floats %.9g, colours as stored on 0..255), and for a
Lagrange point its destinations, lower-cased, joined by '|'.
"""
import struct
import sys


def colour(data, at):
    return ' '.join('%.9g' % v for v in struct.unpack_from('<3f', data, at))


def fields(kind, data):
    if kind == 0:
        body, radius, planet, s0, s1 = struct.unpack_from('<B3xfBBB', data, 308)
        texture, rings, intensity = struct.unpack_from('<bBB', data, 356)
        return '%d %.9g %d %d %d %s %s %s %d %d %d' % (body, radius, planet, s0, s1, colour(data, 320), colour(
            data, 332), colour(data, 344), texture, rings, intensity)
    if kind == 1:
        return '%d %d %d %d' % struct.unpack_from('<4B', data, 308)
    if kind == 4:
        return '%.9g %.9g' % struct.unpack_from('<2f', data, 308)
    if kind == 5:
        return '%d %.9g' % struct.unpack_from('<B3xf', data, 308)
    if kind == 7:
        return '%.9g' % struct.unpack_from('<f', data, 308)
    return ''


def destinations(line):
    line = line.lower()
    if line in ('0', ' '):
        return []
    return [field for field in line.split(';') if field]


def main():
    with open(sys.argv[1], 'rb') as source:
        data = source.read()
    at = 0
    index = 0
    while at < len(data):
        record = data[at:at + 360]
        at += 360
        kind = record[0]
        name = record[1:264].split(b'\0')[0].decode('latin-1')
        x, y, z = struct.unpack_from('<3d', record, 264)
        parent, = struct.unpack_from('<H', record, 304)
        line = '%d %d %s %d %.17g %.17g %.17g %s' % (index, kind, name, parent, x, y, z, fields(kind, record))
        if kind == 2:
            end = data.index(b'\r\n', at)
            line += ' ' + '|'.join(destinations(data[at:end].decode('latin-1')))
            at = end + 2
        print(line.rstrip())
        index += 1


if __name__ == '__main__':
    main()
