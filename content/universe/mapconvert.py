#!/usr/bin/env python3
"""Converts a packed "MAP " form, as chartpress writes it, into the game's
star system records and text table.

usage: mapconvert.py FORM.iff MAP CSV

Every chunk becomes one record, in order, through mapwriter.py's record
packer, so a written parent index is a record index. BODY colour bytes
become 0..255 floats; LOCN's habitat code, pass-through value, allegiance
and population units become location type, habitat type, allegiance and
population class; LAGR's destination becomes the line after its record.
Unknown chunks, names over 262 characters, lines over 4095 and parents
that name no earlier chunk are refused.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mapwriter  # noqa: E402

KINDS = {b'BODY': 'body', b'LOCN': 'location', b'LAGR': 'lagrange', b'ASTB': 'belt', b'SUN ': 'sun',
         b'GUNS': 'gunstar', b'NEBL': 'nebula'}
MOST_LINE = 4095


class Refused(Exception):
    pass


class Reader:
    def __init__(self, data, what):
        self.data, self.at, self.what = data, 0, what

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise Refused('%s: cut short' % self.what)
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values

    def string(self):
        end = self.data.find(b'\0', self.at)
        if end < 0:
            raise Refused('%s: string without its end' % self.what)
        text = self.data[self.at:end]
        self.at = end + 1
        try:
            return text.decode('ascii')
        except UnicodeDecodeError:
            raise Refused('%s: text that is not ASCII' % self.what)


def numbers(values):
    return ', '.join(repr(float(v)) for v in values)


def fields(kind, r):
    if kind == 'body':
        body_type, radius, surface, t1, t2 = r.take('>BfBBB')
        c1, c2, air = r.take('>3B'), r.take('>3B'), r.take('>3B')
        texture, rings, atmosphere = r.take('>bBB')
        return {'body_type': body_type, 'radius': repr(radius), 'planet_kind': surface, 'surface0': t1,
                'surface1': t2, 'tint0': numbers(c1), 'tint1': numbers(c2), 'atmosphere_tint': numbers(air),
                'atmosphere_texture': texture, 'rings': rings, 'atmosphere_intensity': atmosphere}
    if kind == 'location':
        habitat, passed, allegiance, units = r.take('>4B')
        return {'location_type': habitat, 'habitat_type': passed, 'allegiance': allegiance,
                'population_class': units}
    if kind == 'lagrange':
        line = r.string()
        if len(line) > MOST_LINE or '\r' in line or '\n' in line:
            raise Refused('%s: destination line too long or broken' % r.what)
        return {'destinations': line}
    if kind == 'belt':
        radius, width = r.take('>2f')
        return {'radius': repr(radius), 'width': repr(width)}
    if kind == 'sun':
        star_class, radius = r.take('>Bf')
        return {'class': star_class, 'radius': repr(radius)}
    if kind == 'nebula':
        return {'radius': repr(r.take('>f')[0])}
    return {}


def chunks(data):
    if len(data) < 12 or data[:4] != b'FORM' or data[8:12] != b'MAP ':
        raise Refused('not a "MAP " form')
    at = 12
    while at < len(data):
        if at + 8 > len(data):
            raise Refused('chunk header cut short')
        ident = data[at:at + 4]
        size = struct.unpack_from('>I', data, at + 4)[0]
        if at + 8 + size > len(data):
            raise Refused('chunk data cut short')
        yield ident, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)


def sections(data):
    result = []
    for index, (ident, body) in enumerate(chunks(data)):
        if ident not in KINDS:
            raise Refused('chunk %d: unknown chunk %r' % (index, ident))
        r = Reader(body, 'chunk %d' % index)
        name = r.string()
        if len(name) > 262:
            raise Refused('chunk %d: name too long' % index)
        position, orientation, parent = r.take('>3d'), r.take('>4f'), r.take('>H')[0]
        if index and parent >= index:
            raise Refused('chunk %d: parent %d is no earlier chunk' % (index, parent))
        section = {'type': KINDS[ident], 'name': name, 'parent': 0 if index == 0 else parent,
                   'position': numbers(position), 'orientation': numbers(orientation)}
        section.update(fields(KINDS[ident], r))
        result.append({key: str(value) for key, value in section.items()})
    return result


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], 'rb') as source:
        data = source.read()
    try:
        records = sections(data)
        packed = b''.join(mapwriter.record(index, section) for index, section in enumerate(records))
    except (Refused, ValueError) as error:
        sys.exit('mapconvert: %s: %s' % (sys.argv[1], error))
    with open(sys.argv[2], 'wb') as out:
        out.write(packed)
    with open(sys.argv[3], 'wb') as out:
        for section in records:
            out.write(('%s,%s\r\n' % (section['name'], section['name'])).encode('ascii'))


if __name__ == '__main__':
    main()
