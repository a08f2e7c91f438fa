#!/usr/bin/env python3
"""The HUD's four textures: the sprite and reticle atlases with every sprite's
cell outlined and numbered, the screen frame's "lcd" band and the "tri"
triangle.

The cells come from the sprite table of src/game/hud/HUDElement.cpp, read in
its order (entry n is sprite n), so the pictures always match the table.
"""
import os
import re

import font_file

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'src', 'game', 'hud', 'HUDElement.cpp')
ATLAS = 256
RETICLE = 2

def digit_rows(d):
    """Five rows of three bits of the digit d, bit 2 the left column."""
    glyphs = {0: (7, 5, 5, 5, 7), 1: (2, 6, 2, 2, 7), 2: (7, 1, 7, 4, 7), 3: (7, 1, 3, 1, 7), 4: (5, 5, 7, 1, 1),
              5: (7, 4, 7, 1, 7), 6: (7, 4, 7, 5, 7), 7: (7, 1, 1, 2, 2), 8: (7, 5, 7, 5, 7), 9: (7, 5, 7, 1, 7)}
    return glyphs[d]


def sprite_cells(path=TABLE):
    """(sprite, x, y, width, height, texture) of every drawn sprite of the table."""
    with open(path) as source:
        text = source.read()
    block = re.search(r'sprites\[qiHUDElement::sprite_count\] = \{(.*?)\n\};', text, re.S).group(1)
    entries = re.findall(r'\b(none|Cell|Icon|Marker)\b(?:\(([^)]*)\))?', block)
    cells = []
    for sprite, (kind, arguments) in enumerate(entries):
        values = [a.strip() for a in arguments.split(',')] if arguments else []
        if kind == 'none':
            continue
        x, y = float(values[0]), float(values[1])
        if kind == 'Cell':
            width, height = float(values[2]), float(values[3])
            texture = RETICLE if len(values) > 6 else 0
        else:
            width = height = 32 if kind == 'Icon' else 16
            texture = 0
        cells.append((sprite, int(x), int(y), int(width), int(height), texture))
    if len(entries) != 93:
        raise ValueError('the sprite table has %d entries, not 93' % len(entries))
    return cells


def colour_of(sprite):
    """A bright colour of its own for each sprite, so overlapping cells tell apart."""
    return (64 + sprite * 53 % 192, 64 + sprite * 97 % 192, 64 + sprite * 151 % 192)


def atlas(cells):
    """The pixel function of an atlas: dark cell, bright outline, the number at the top left when it fits."""
    picture = [[(0, 0, 0)] * ATLAS for _ in range(ATLAS)]
    for sprite, x, y, width, height, _ in cells:
        colour = colour_of(sprite)
        dark = tuple(c // 4 for c in colour)
        for v in range(y, min(y + height, ATLAS)):
            for u in range(x, min(x + width, ATLAS)):
                edge = u in (x, x + width - 1) or v in (y, y + height - 1)
                picture[v][u] = colour if edge else dark
        digits = [int(d) for d in str(sprite)]
        if width >= 4 * len(digits) + 2 and height >= 7:
            for i, d in enumerate(digits):
                for row, bits in enumerate(digit_rows(d)):
                    for column in range(3):
                        if bits >> (2 - column) & 1:
                            picture[y + 1 + row][x + 1 + 4 * i + column] = (255, 255, 255)
    return lambda u, v: picture[v][u]


def lcd(u, v):
    """The screen frame's band: green lines every other row."""
    return (0, 160, 0) if v % 2 == 0 else (0, 64, 0)


def tri(u, v):
    """A white triangle standing on the bottom edge."""
    inside = v >= 4 and abs(u - 31.5) <= (v - 4) / 2
    return (255, 255, 255) if inside else (0, 0, 0)


def ucp(u, v):
    """The cargo scan's strips: two rows of bars of uneven width."""
    seed = u // 3 if v < 16 else u // 5 + 7
    lit = (seed * 2654435761 >> 7) % 3 != 0
    return (255, 255, 255) if lit else (0, 0, 0)


def textures():
    """Relative path and bytes of the HUD textures."""
    cells = sprite_cells()
    return {
        'images/hud/sprites.lbm': font_file.ilbm(ATLAS, ATLAS, atlas([c for c in cells if c[5] == 0])),
        'images/hud/lcd.lbm': font_file.ilbm(32, 32, lcd),
        'images/hud/reticle.lbm': font_file.ilbm(ATLAS, ATLAS, atlas([c for c in cells if c[5] == RETICLE])),
        'images/hud/tri.lbm': font_file.ilbm(64, 64, tri),
        'images/hud/ucp.lbm': font_file.ilbm(256, 32, ucp),
    }
