#!/usr/bin/env python3
"""Draws X's misc-fixed bitmap fonts (xfonts-base) into the engine's font files.

Each font's printable characters are turned into BDF by pcf2bdf and drawn by
netpbm's pbmtext; the page is white glyphs on black (the device takes a font
page's alpha from its colour), each character in a slot of a power-of-two
pitch at x = (code - 32) * pitch.
"""
import os
import re
import subprocess
import tempfile

import font_file

X_FONTS = '/usr/share/fonts/X11/misc'
FIRST_CHAR, LAST_CHAR, DEFAULT_CHAR = 32, 126, 63


def power_of_two(n):
    size = 1
    while size < n:
        size *= 2
    return size


def glyph_rows(x_font):
    """The printable characters after the space in an X font: its width, height, ascent and rows of bits."""
    text = ''.join(chr(c) for c in range(FIRST_CHAR + 1, LAST_CHAR + 1))
    with tempfile.TemporaryDirectory() as folder:
        bdf = os.path.join(folder, x_font + '.bdf')
        subprocess.run(['pcf2bdf', '-o', bdf, os.path.join(X_FONTS, x_font + '.pcf.gz')], check=True)
        with open(bdf, encoding='latin-1') as f:
            properties = dict(line.split(None, 1) for line in f if line.startswith('FONT_ASCENT '))
        pbm = subprocess.run(['pbmtext', '-font', bdf, '-nomargins', text], check=True, capture_output=True).stdout
    fields = pbm.split(maxsplit=3)
    if fields[0] != b'P4':
        raise ValueError('pbmtext wrote no raw bitmap')
    width, height = int(fields[1]), int(fields[2])
    row_bytes = (width + 7) // 8
    bits = fields[3]
    rows = [int.from_bytes(bits[y * row_bytes:(y + 1) * row_bytes], 'big') for y in range(height)]
    return width, height, int(properties['FONT_ASCENT']), rows, row_bytes * 8


def face(name):
    """The face a font file's name gives, without its point size and style ("ocrb_8pt_b" is "ocrb"): a text
    window asks for a bold or italic face by appending both to it."""
    return re.sub(r'_\d+pt(_b)?(_i)?$', '', name)


def font(name, points, page, x_font, pad=0):
    """A font file and its page: the page's width, height and pixel function. The X font's line height (ascent
    plus descent) must be the point size; pad blank columns widen every character's cell on the right, so that
    a font drawn with a negative letter spacing still advances past its glyphs. A file named bold ("_b") draws
    each glyph one column wider, over itself."""
    width, height, ascent, rows, row_bits = glyph_rows(x_font)
    bold = re.search(r'_\d+pt_b(_i)?$', name) is not None
    cell = width // (LAST_CHAR - FIRST_CHAR)
    descent = height - ascent
    if height != points:
        raise ValueError('%s is %d x %d, not %d high' % (x_font, cell, height, points))
    pitch = max(8, power_of_two(cell))
    page_width = power_of_two((LAST_CHAR - FIRST_CHAR + 1) * pitch)
    page_height = max(16, power_of_two(height))

    def lit(source, y):
        return rows[y] >> (row_bits - 1 - source) & 1

    def page_pixel(x, y):
        slot, column = divmod(x, pitch)
        source = (slot - 1) * cell + column
        inside = 1 <= slot <= LAST_CHAR - FIRST_CHAR and column < cell and y < height
        on = inside and (lit(source, y) or (bold and column > 0 and lit(source - 1, y)))
        return (255, 255, 255) if on else (0, 0, 0)

    glyphs = [font_file.glyp((0, -ascent, cell + pad, descent), (0, -ascent, cell, descent),
                             ((code - FIRST_CHAR) * pitch, 0)) for code in range(FIRST_CHAR, LAST_CHAR + 1)]
    header = font_file.fhdr(first=FIRST_CHAR, last=LAST_CHAR, default=DEFAULT_CHAR, ascent=ascent, descent=descent,
                            width=page_width, height=page_height, glyphs=len(glyphs), point_size=points, bold=int(bold),
                            page=page + '.lbm', name=face(name))
    return font_file.form(b'FONT', [header] + glyphs), page_width, page_height, page_pixel


def font_files(fonts, folder='fonts', pads=None):
    """Relative path and bytes of every font file and page of (file, point size, page, X font) entries; pads
    gives the blank columns of the files to pad."""
    files = {}
    for name, points, page, x_font in fonts:
        data, page_width, page_height, page_pixel = font(name, points, page, x_font, (pads or {}).get(name, 0))
        files['%s/%s.frf' % (folder, name)] = data
        files['%s/%s.lbm' % (folder, page)] = font_file.ilbm(page_width, page_height, page_pixel)
    return files
