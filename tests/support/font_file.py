#!/usr/bin/env python3
"""Writes and reads font files for the font tests, with struct alone.

usage: font_file.py write FOLDER   (every fixture as FOLDER/FIXTURE.frf, and the
                                    ILBM texture page FOLDER/p.lbm)
       font_file.py read FILE      (the fields of a font file, one per line)

A font file is an IFF form "FONT": an "FHDR" chunk and one "GLYP" chunk per
glyph slot. Numbers are big-endian, a bool is one byte, a string ends in a zero
byte, and chunks are padded to an even length.
"""
import struct
import sys

HEADER_FIELDS = ('first', 'last', 'default', 'ascent', 'descent', 'texture_width', 'texture_height', 'glyphs',
                 'point_size')


def chunk(cid, data, size=None):
    size = len(data) if size is None else size
    return cid + struct.pack('>I', size) + data + (b'\0' if len(data) % 2 else b'')


def form(ftype, chunks):
    body = ftype + b''.join(chunks)
    return b'FORM' + struct.pack('>I', len(body)) + body


def cstr(text):
    return text.encode('latin-1') + b'\0'


def fhdr(first=65, last=68, default=66, ascent=8, descent=2, width=64, height=32, glyphs=2, point_size=9, bold=1,
         italic=0, page='p.lbm', name='Sparse'):
    numbers = struct.pack('>9I', first, last, default, ascent, descent, width, height, glyphs, point_size)
    return chunk(b'FHDR', numbers + struct.pack('>BB', bold, italic) + cstr(page) + cstr(name))


def glyp(cell=None, box=None, offset=(0, 0)):
    if cell is None:
        return chunk(b'GLYP', b'\0')
    return chunk(b'GLYP', b'\1' + struct.pack('>8i2I', *cell, *box, *offset))


# Slots 1 and 3 of 'A' to 'D' hold 'B' and 'D'.
GLYPH_B = glyp((0, -8, 7, 2), (1, -7, 6, 1), (8, 4))
GLYPH_D = glyp((0, -8, 5, 2), (0, -6, 5, 0), (20, 4))
SPARSE = [glyp(), GLYPH_B, glyp(), GLYPH_D]

FIXTURES = {
    'sparse': [fhdr()] + SPARSE,
    'first_above_last': [fhdr(first=70)] + SPARSE,
    'last_above_255': [fhdr(last=256)] + SPARSE,
    'slot_beyond_range': [fhdr(last=66)] + SPARSE,
    'zero_width': [fhdr(width=0)] + SPARSE,
    'zero_height': [fhdr(height=0)] + SPARSE,
    'count_beyond_chunks': [fhdr(glyphs=3)] + SPARSE,
    'short_glyph': [fhdr(glyphs=1), chunk(b'GLYP', b'\1' + struct.pack('>4i', 0, -8, 7, 2))],
    'glyph_past_the_file': [fhdr(glyphs=1), chunk(b'GLYP', b'\1', size=41)],
    'huge_cell': [fhdr(glyphs=1), glyp((-2**31, -8, 2**31 - 1, 2), (0, -6, 5, 0), (0, 0))],
    'huge_box': [fhdr(glyphs=1), glyp((0, -8, 5, 2), (0, -32768, 5, 0), (0, 0))],
    'short_header': [chunk(b'FHDR', struct.pack('>5I', 65, 68, 66, 8, 2))],
    'long_name': [fhdr(name='n' * 1100)] + SPARSE,
    # Every printable character 6 wide, its glyph at x = code * 8 of a page 2048 wide, so that drawn text can be
    # read back from its texture coordinates.
    'fixed': [fhdr(first=32, last=127, default=63, width=2048, height=16, glyphs=96, name='Fixed')] +
             [glyp((0, -8, 6, 2), (0, -8, 6, 2), (code * 8, 0)) for code in range(32, 128)],
    # The same characters 3 + code % 5 wide, ascent 9 and descent 3.
    'proportional': [fhdr(first=32, last=127, default=63, ascent=9, descent=3, width=2048, height=16, glyphs=96,
                          name='Proportional')] +
                    [glyp((0, -9, 3 + code % 5, 3), (0, -9, 3 + code % 5, 3), (code * 8, 0)) for code in range(32, 128)],
    # Taller, 14 points, not bold, each printable character 3 + code % 4 wide.
    'prop': [fhdr(first=32, last=127, default=63, ascent=12, descent=4, width=2048, height=16, glyphs=96,
                  point_size=14, bold=0, name='Prop')] +
            [glyp((0, -12, 3 + code % 4, 4), (0, -12, 3 + code % 4, 4), (code * 8, 0)) for code in range(32, 128)],
}


def gradient(x, y):
    """Red rising along x, green along y."""
    return (x * 4 % 256, y * 8 % 256, 0)


def ilbm(width, height, pixel=gradient):
    """A 24-plane uncompressed picture of the colours pixel(x, y) gives."""
    bmhd = struct.pack('>HHhhBBBBHBBhh', width, height, 0, 0, 24, 0, 0, 0, 0, 1, 1, width, height)
    row_bytes = (width + 15) // 16 * 2
    body = bytearray()
    for y in range(height):
        row = [pixel(x, y) for x in range(width)]
        for plane in range(24):
            component, bit = plane // 8, plane % 8
            bits = 0
            for x, colour in enumerate(row):
                bits |= (colour[component] >> bit & 1) << (row_bytes * 8 - 1 - x)
            body += bits.to_bytes(row_bytes, 'big')
    return form(b'ILBM', [chunk(b'BMHD', bmhd), chunk(b'BODY', bytes(body))])


def write(folder):
    for name, chunks in FIXTURES.items():
        with open('%s/%s.frf' % (folder, name), 'wb') as f:
            f.write(form(b'FONT', chunks))
    with open('%s/p.lbm' % folder, 'wb') as f:
        f.write(ilbm(64, 32))


def chunks_of(data):
    if data[:4] != b'FORM' or data[8:12] != b'FONT':
        raise ValueError('not a FONT form')
    at = 12
    while at < len(data):
        cid, size = data[at:at + 4], struct.unpack('>I', data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if len(body) != size or len(data) < at + 8 + size + size % 2:
            raise ValueError('chunk %s runs past the file' % cid)
        yield cid, body
        at += 8 + size + size % 2


def read_string(body, at):
    end = body.index(b'\0', at)
    return body[at:end].decode('latin-1'), end + 1


def read(path):
    with open(path, 'rb') as f:
        data = f.read()
    lines = []
    slot = 0
    for cid, body in chunks_of(data):
        if cid == b'FHDR':
            numbers = struct.unpack('>9I', body[:36])
            lines += ['%s %d' % pair for pair in zip(HEADER_FIELDS, numbers)]
            lines += ['bold %d' % body[36], 'italic %d' % body[37]]
            page, at = read_string(body, 38)
            name, at = read_string(body, at)
            if at != len(body):
                raise ValueError('FHDR has %d bytes left' % (len(body) - at))
            lines += ['page ' + page, 'name ' + name]
        elif cid == b'GLYP':
            if body[0]:
                lines.append('glyph %d %s' % (slot, ' '.join(str(v) for v in struct.unpack('>8i2I', body[1:41]))))
            elif len(body) != 1:
                raise ValueError('empty slot %d has %d bytes' % (slot, len(body)))
            slot += 1
    lines.append('slots %d' % slot)
    print('\n'.join(lines))


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'write':
        write(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'read':
        read(sys.argv[2])
    else:
        sys.exit(__doc__)
