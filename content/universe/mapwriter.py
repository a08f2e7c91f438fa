#!/usr/bin/env python3
"""Writes a star system's packed file and its text table.

usage: mapwriter.py SYSTEM.ini MAP CSV

SYSTEM.ini holds one section per record in file order (the section names are
only labels). Keys, all optional but type, name and parent:
  type          body, location, lagrange, belt, sun, gunstar, nebula
  name          the object's name (at most 262 bytes)
  title         its display text in the table (default: the name)
  parent        the index of an earlier record (record 0: 0)
  position      x, y, z in metres
  orientation   w, x, y, z (default 1, 0, 0, 0)
bodies:    body_type, radius, planet_kind, surface0, surface1,
           tint0, tint1, atmosphere_tint (r, g, b on 0..255),
           atmosphere_texture (negative: none), rings, atmosphere_intensity
locations: location_type, habitat_type, allegiance, population_class
lagrange:  destinations, the line written after the record ("0": none)
belts:     radius, width
suns:      class, radius
nebulae:   radius

MAP receives the records, 360 bytes each, little-endian; CSV the lines
"name,title" with CR LF ends.
"""
import configparser
import struct
import sys

TYPES = {'body': 0, 'location': 1, 'lagrange': 2, 'belt': 4, 'sun': 5, 'gunstar': 6, 'nebula': 7}
RECORD = 360
NAME = 263


def floats(text, count):
    values = [float(v) for v in text.split(',')]
    if len(values) != count:
        raise ValueError('%r needs %d numbers' % (text, count))
    return values


def body(section):
    data = struct.pack('<B3xfBBBx', int(section.get('body_type', '0')), float(section.get('radius', '0')),
                       int(section.get('planet_kind', '0')), int(section.get('surface0', '0')),
                       int(section.get('surface1', '0')))
    for key in ('tint0', 'tint1', 'atmosphere_tint'):
        data += struct.pack('<3f', *floats(section.get(key, '0, 0, 0'), 3))
    return data + struct.pack('<bBBx', int(section.get('atmosphere_texture', '-1')), int(section.get('rings', '0')),
                              int(section.get('atmosphere_intensity', '0')))


def location(section):
    return struct.pack('<4B', *(int(section.get(key, '0'))
                                for key in ('location_type', 'habitat_type', 'allegiance', 'population_class')))


def belt(section):
    return struct.pack('<2f', float(section.get('radius', '0')), float(section.get('width', '0')))


def sun(section):
    return struct.pack('<B3xf', int(section.get('class', '0')), float(section.get('radius', '0')))


def nebula(section):
    return struct.pack('<f', float(section.get('radius', '0')))


UNIONS = {0: body, 1: location, 4: belt, 5: sun, 7: nebula}


def record(index, section):
    kind = TYPES[section['type']]
    name = section['name'].encode('ascii')
    if len(name) >= NAME:
        raise ValueError('record %d: name too long' % index)
    parent = int(section['parent'])
    if index and not 0 <= parent < index:
        raise ValueError('record %d: parent %d is no earlier record' % (index, parent))
    head = struct.pack('<B%ds3d4fH' % NAME, kind, name, *floats(section.get('position', '0, 0, 0'), 3),
                       *floats(section.get('orientation', '1, 0, 0, 0'), 4), parent)
    data = head + b'\0' * 2 + (UNIONS[kind](section) if kind in UNIONS else b'')
    data += b'\0' * (RECORD - len(data))
    if kind == 2:
        data += section.get('destinations', '0').encode('ascii') + b'\r\n'
    return data


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    system = configparser.ConfigParser(interpolation=None)
    system.optionxform = str
    with open(sys.argv[1], encoding='ascii') as source:
        system.read_file(source)
    sections = [system[name] for name in system.sections()]
    with open(sys.argv[2], 'wb') as out:
        for index, section in enumerate(sections):
            out.write(record(index, section))
    with open(sys.argv[3], 'wb') as out:
        for section in sections:
            out.write(('%s,%s\r\n' % (section['name'], section.get('title', section['name']))).encode('ascii'))


if __name__ == '__main__':
    main()
