#!/usr/bin/env python3
"""The HUD's textures: the sprite and reticle atlases, each sprite drawn as
what the elements draw it for (the table ROLES below), the screen frame's
"lcd" band, the "tri" triangle and the cargo scan's strips.

The cells come from the sprite table of src/game/hud/HUDElement.cpp, read in
its order (entry n is sprite n), so the pictures always match the table.
"""
import math
import os
import re

import font_file

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'src', 'game', 'hud', 'HUDElement.cpp')
ATLAS = 256
RETICLE = 2
LCD = 8
# A sprite at full coverage stops a little short of white, so that the HUD's
# text stays the one thing drawn solid in the HUD's colour.
FULL = 240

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


# ---- Shapes: signed distances in texels (negative inside), so every edge is
# drawn with one texel of soft coverage. ----

def _clamp(x, low, high):
    return low if x < low else high if x > high else x


def seg(ax, ay, bx, by, r=0.8):
    """A stroke of half width r from (ax, ay) to (bx, by)."""
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy or 1.0

    def sd(x, y):
        t = _clamp(((x - ax) * dx + (y - ay) * dy) / length, 0.0, 1.0)
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return sd


def ring(cx, cy, radius, r=0.8, a0=None, a1=None):
    """A circle (or the arc from a0 to a1 degrees, counter-clockwise on screen) stroked with half width r."""
    def sd(x, y):
        if a0 is not None:
            angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
            if (angle - a0) % 360 > (a1 - a0) % 360:
                ends = [(cx + radius * math.cos(math.radians(a)), cy - radius * math.sin(math.radians(a))) for a in (a0, a1)]
                return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - r
        return abs(math.hypot(x - cx, y - cy) - radius) - r
    return sd


def disc(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def poly(*points):
    """A filled convex polygon, corners in either order."""
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1] for i in range(n))
    sign = -1 if area > 0 else 1
    edges = []
    for i in range(n):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
        length = math.hypot(bx - ax, by - ay) or 1.0
        edges.append((ax, ay, (by - ay) / length * sign, -(bx - ax) / length * sign))
    return lambda x, y: max(-((x - ax) * nx + (y - ay) * ny) for ax, ay, nx, ny in edges)


def outline(*points, r=0.8):
    """The closed outline through the points."""
    strokes = [seg(*points[i], *points[(i + 1) % len(points)], r) for i in range(len(points))]
    return lambda x, y: min(s(x, y) for s in strokes)


def rect(x0, y0, x1, y1):
    return poly((x0, y0), (x1, y0), (x1, y1), (x0, y1))


def faint(shape, level):
    """A shape at a lower coverage."""
    return (shape, level)


def arrow(cx, cy, angle, size=7.0, r=1.0):
    """An open arrowhead whose tip points along angle (degrees, counter-clockwise on screen)."""
    a = math.radians(angle)
    tx, ty = cx + size * 0.5 * math.cos(a), cy - size * 0.5 * math.sin(a)
    shapes = []
    for side in (-1, 1):
        b = a + math.pi + side * 0.7
        shapes.append(seg(tx, ty, tx + size * math.cos(b), ty - size * math.sin(b), r))
    return shapes


def star_rays(cx, cy, inner, outer, count, r=0.8, phase=0.0):
    return [seg(cx + inner * math.cos(a), cy + inner * math.sin(a), cx + outer * math.cos(a), cy + outer * math.sin(a), r)
            for a in (phase + 2 * math.pi * i / count for i in range(count))]


def ticks(cx, cy, inner, outer, step, r=0.7):
    return star_rays(cx, cy, inner, outer, int(360 / step), r)


# ---- What each sprite is for, read from the elements that draw it. Every
# entry: the role, then the shapes in the cell's own texels (0, 0 its top
# left; icons have their middle at 16, 16). A sprite that is a part of
# another's cell ("within") is drawn by that one. ----

def _band(x, y):
    """The gauge band: a ring of short segments between radii 74 and 82."""
    radius = math.hypot(x, y)
    angle = math.degrees(math.atan2(y, x))
    gap = abs((angle + 1.5) % 4.5 - 2.25) - 1.6
    return max(abs(radius - 78) - 4, gap * radius * math.pi / 180)


ROLES = {
    1: ('target bracket, locked: top-left corner placed outside the box', [seg(2, 2, 14, 2, 1.1), seg(2, 2, 2, 14, 1.1)]),
    2: ('lock bracket closing in while locking', [seg(3, 3, 13, 3), seg(3, 3, 3, 13), seg(7, 7, 10, 7), seg(7, 7, 7, 10)]),
    3: ('mouse cursor and sub-target mark: a ring with a clear middle', [ring(7.5, 7.5, 5.5)] + [seg(7.5, 0.5, 7.5, 3), seg(7.5, 12, 7.5, 14.5), seg(0.5, 7.5, 3, 7.5), seg(12, 7.5, 14.5, 7.5)]),
    4: ('contact bracket corner', [seg(1, 1, 6.5, 1, 0.6), seg(1, 1, 1, 6.5, 0.6)]),
    5: ('radar blip and contrail end', [disc(4, 4, 2.2)]),
    6: ('radar mark of the current target', [ring(8, 8, 5.5, 0.7)]),
    7: ('style 0 bar end', [rect(0, 1, 2, 7)]),
    8: ('style 0 bar segment', [rect(0, 2, 2, 6)]),
    9: ('style 1 bar end', [rect(0, 2, 4, 14)]),
    10: ('style 1 bar segment', [rect(0, 4, 4, 12)]),
    11: ('style 2 bar end', [rect(0, 2, 5, 16)]),
    12: ('style 2 bar segment', [rect(0, 4, 5, 14)]),
    13: ('style 3 bar end', [rect(0, 3, 6, 29)]),
    14: ('style 3 bar segment; its top half is sprite 18', [rect(0, 5, 6, 27)]),
    15: ('vertical segment bar step', [rect(0, 1.5, 8, 4.5)]),
    16: ('ship status marker, one half of a pill', [poly((0.5, 9), (4.5, 9), (4.5, 3), (2.5, 1), (0.5, 3))]),
    17: ('tall bar segment', [rect(1, 1, 9, 19)]),
    18: ('engineering systems row marker (within sprite 14)', None),
    19: ('speed and LDS needle pointing at the middle', [poly((15.5, 8), (6, 4), (6, 12))]),
    20: ('progress dot of the icons\' rings', [disc(5.5, 5.5, 2.0)]),
    21: ('autopilot approach: an arrow to a point', [seg(4, 16, 19, 16, 1.2), ring(24, 16, 4, 1.0)] + arrow(18, 16, 0, 8)),
    22: ('autopilot formate: three in formation', [poly((16, 6), (12, 13), (20, 13)), poly((8, 17), (4, 24), (12, 24)), poly((24, 17), (20, 24), (28, 24))]),
    23: ('autopilot pursuit: an arrow after a mark', [seg(4, 22, 17, 12, 1.2), disc(25, 8, 3)] + arrow(16, 13, 38, 8)),
    24: ('autopilot dock: a ship into a berth', [seg(18, 6, 27, 6, 1.2), seg(27, 6, 27, 26, 1.2), seg(18, 26, 27, 26, 1.2), rect(6, 13, 16, 19)] + arrow(20, 16, 0, 6)),
    25: ('LDS drive', arrow(11, 16, 0, 10, 1.3) + arrow(19, 16, 0, 10, 1.3) + [seg(4, 9, 4, 23, 1.0)]),
    26: ('LDS drive inhibited', arrow(11, 16, 0, 10, 1.3) + arrow(19, 16, 0, 10, 1.3) + [seg(5, 27, 27, 5, 1.2)]),
    27: ('docked', [ring(16, 16, 5, 1.0), seg(16, 4, 16, 11), seg(16, 21, 16, 28), seg(8, 4, 24, 4, 1.1), seg(8, 28, 24, 28, 1.1)]),
    28: ('lateral control', arrow(16, 6, 90, 7) + arrow(16, 26, 270, 7) + arrow(6, 16, 180, 7) + arrow(26, 16, 0, 7) + [disc(16, 16, 1.8)]),
    29: ('lateral thrust, and the star map re-centring', [ring(16, 16, 6, 1.0)] + star_rays(16, 16, 9, 14, 4, 1.1)),
    30: ('capsule drive charge and autopilot route', [disc(6, 24, 2), disc(12, 18, 2), disc(18, 12, 2), seg(20, 10, 26, 4, 1.2)] + arrow(25, 5, 45, 7)),
    31: ('cancel', [seg(8, 8, 24, 24, 1.6), seg(24, 8, 8, 24, 1.6)]),
    32: ('menu previous, and the crosshair\'s lower piece: pointing up', [poly((16, 9), (9, 19), (23, 19))]),
    33: ('menu next, and the crosshair\'s upper piece: pointing down', [poly((16, 23), (9, 13), (23, 13))]),
    34: ('previous, and the crosshair\'s right piece: pointing left', [poly((9, 16), (19, 9), (19, 23))]),
    35: ('next, the crosshair\'s left piece and the edge pointer: pointing right', [poly((23, 16), (13, 9), (13, 23))]),
    36: ('star map zooming in', [ring(14, 14, 8, 1.2), seg(20, 20, 27, 27, 1.8), seg(10, 14, 18, 14, 1.1), seg(14, 10, 14, 18, 1.1)]),
    37: ('star map zooming out', [ring(14, 14, 8, 1.2), seg(20, 20, 27, 27, 1.8), seg(10, 14, 18, 14, 1.1)]),
    38: ('gauge marker below the bar, pointing up', [poly((3.5, 0.5), (0.5, 6.5), (6.5, 6.5))]),
    39: ('gauge marker above the bar, pointing down', [poly((3.5, 7.5), (0.5, 1.5), (6.5, 1.5))]),
    40: ('label tab end', [ring(16, 16, 10, 0.8, 90, 270), faint(disc(16, 16, 9.5), 0.22)]),
    41: ('label tab middle', [seg(-1, 6, 5, 6), seg(-1, 26, 5, 26), faint(rect(-1, 6.5, 5, 25.5), 0.22)]),
    42: ('label tab end, squared', [seg(6, 6, 16, 6), seg(6, 26, 16, 26), seg(6, 6, 6, 26), faint(rect(6.5, 6.5, 16, 25.5), 0.22)]),
    43: ('label tab middle, squared', [seg(-1, 6, 5, 6), seg(-1, 26, 5, 26), faint(rect(-1, 6.5, 5, 25.5), 0.22)]),
    44: ('off-screen target, friendly', [ring(16, 16, 9, 1.1)] + arrow(16, 16, 0, 8, 1.1)),
    45: ('off-screen target, hostile, and the TRI balance marker', [outline((16, 6), (25, 23), (7, 23), r=1.1), disc(16, 17, 1.8)]),
    46: ('ring behind a waypoint or Lagrange point on the target display', [outline((16, 2), (30, 16), (16, 30), (2, 16), r=0.7)]),
    47: ('waypoint', [outline((16, 8), (24, 16), (16, 24), (8, 16), r=1.1), disc(16, 16, 1.8)]),
    48: ('ring behind an unknown contact on the target display', [ring(16, 16, 13, 0.7, a, a + 30) for a in range(0, 360, 45)]),
    49: ('unknown contact', [ring(16, 12, 5, 1.3, 330, 180), seg(20.3, 14.5, 16, 18, 1.3), seg(16, 18, 16, 20, 1.3), disc(16, 25, 1.6)]),
    50: ('ring spinning round an icon', [ring(16, 16, 14, 0.9, a, a + 70) for a in (0, 120, 240)]),
    51: ('plate behind an icon', [ring(16, 16, 14.5, 0.7), faint(disc(16, 16, 14), 0.2)]),
    52: ('plate behind an icon, thin', [ring(16, 16, 14.5, 0.6)]),
    53: ('plate behind an icon, lit', [ring(16, 16, 14.5, 0.8), ring(16, 16, 12, 0.5), faint(disc(16, 16, 14), 0.3)]),
    54: ('star', [disc(16, 16, 5)] + star_rays(16, 16, 7.5, 12, 8, 1.0)),
    55: ('planet, and a star system with three links or more', [disc(16, 16, 6), ring(16, 16, 10, 0.7)]),
    56: ('gas giant', [ring(16, 16, 8, 1.1), seg(4, 19, 28, 13, 1.0)]),
    57: ('small world, and a star system with fewer links', [ring(16, 16, 6, 1.2), disc(16, 16, 2)]),
    58: ('asteroid', [outline((10, 9), (19, 7), (25, 13), (23, 22), (14, 25), (8, 19), r=1.1)]),
    59: ('station', [ring(16, 16, 4, 1.0), ring(16, 16, 11, 1.0)] + star_rays(16, 16, 5, 10, 4, 1.0, math.pi / 4)),
    60: ('Lagrange point', [ring(16, 16, 7, 1.1), seg(16, 5, 16, 27), seg(5, 16, 27, 16)]),
    61: ('asteroid base', [outline((10, 9), (19, 7), (25, 13), (23, 22), (14, 25), (8, 19), r=1.0), rect(13, 13, 19, 19)]),
    62: ('heat', [ring(16, 23, 4, 1.1), seg(14, 20, 14, 6, 1.0), seg(18, 20, 18, 6, 1.0), ring(16, 6, 2, 1.0, 0, 180), disc(16, 23, 2), seg(21, 9, 24, 9), seg(21, 13, 24, 13)]),
    63: ('reactor, and a system short of power', [poly((18, 4), (10, 17), (15, 17)), poly((15, 17), (17, 15), (22, 15), (14, 28))]),
    64: ('signature', [ring(16, 24, 13, 1.0, 40, 140), ring(16, 8, 13, 1.0, 220, 320), disc(16, 16, 3)]),
    65: ('hull', [outline((8, 7), (24, 7), (24, 16), (16, 27), (8, 16), r=1.2)]),
    66: ('the player\'s ship on the map, and offensive power', [poly((16, 5), (24, 26), (16, 21)), poly((16, 5), (16, 21), (8, 26))]),
    67: ('defensive power', [outline((8, 7), (24, 7), (24, 16), (16, 27), (8, 16), r=1.0), poly((11, 10), (21, 10), (21, 16), (16, 23), (11, 16))]),
    68: ('drive power', arrow(16, 11, 90, 12, 1.4) + arrow(16, 19, 90, 12, 1.4)),
    69: ('weapon and field charge', [outline((6, 11), (25, 11), (25, 21), (6, 21), r=0.9), rect(26, 14, 28, 18), rect(8, 13, 12, 19), rect(14, 13, 18, 19)]),
    70: ('TRI balance', [outline((16, 6), (26, 24), (6, 24), r=1.0), disc(16, 11, 1.6), disc(10.5, 21.5, 1.6), disc(21.5, 21.5, 1.6)]),
    71: ('radar orb mark: ring', [ring(8, 8, 5, 0.8)]),
    72: ('radar orb mark: diamond', [outline((8, 2.5), (13.5, 8), (8, 13.5), (2.5, 8), r=0.8)]),
    73: ('radar orb mark: square', [outline((3, 3), (13, 3), (13, 13), (3, 13), r=0.8)]),
    74: ('radar orb mark: triangle', [outline((8, 2.5), (13.5, 13), (2.5, 13), r=0.8)]),
    75: ('radar orb mark: cross', [seg(3, 3, 13, 13), seg(13, 3, 3, 13)]),
    76: ('ship status frame end', [seg(2, 1.5, 9, 1.5), seg(2, 16.5, 9, 16.5), seg(2, 1.5, 2, 16.5)]),
    77: ('ship status frame middle', [seg(-1, 1.5, 3, 1.5), seg(-1, 16.5, 3, 16.5)]),
    78: ('missile count pip', [poly((16, 7), (18, 10), (18, 22), (14, 22), (14, 10)), poly((14, 18), (11, 24), (14, 22)), poly((18, 18), (21, 24), (18, 22))]),
    79: ('slug round', [poly((16, 8), (19, 12), (19, 24), (13, 24), (13, 12)), seg(13, 21, 19, 21, 0.5)]),
    80: ('box corner, top left', [seg(2, 2, 15, 2, 0.9), seg(2, 2, 2, 15, 0.9)]),
    81: ('box corner, top right', [seg(0, 2, 13, 2, 0.9), seg(13, 2, 13, 15, 0.9)]),
    82: ('box corner, bottom left', [seg(2, 13, 15, 13, 0.9), seg(2, 0, 2, 13, 0.9)]),
    83: ('box corner, bottom right', [seg(0, 13, 13, 13, 0.9), seg(13, 0, 13, 13, 0.9)]),
    84: ('small dot', [disc(2.5, 2.5, 1.5)]),
    85: ('box side, stretched down the box', [seg(2.5, -1, 2.5, 6, 0.9)]),
    86: ('the reticle: ring and ticks with a clear centre; its top right quarter, where the ring is dashed, is '
         'sprite 87, so that the menu\'s frame is a dashed ring',
         [ring(85, 85, 78, 1.5, 90, 360)] + [ring(85, 85, 78, 1.5, a + 3, a + 9) for a in range(0, 90, 12)] + ticks(85, 85, 72, 78, 15, 0.6) + ticks(85, 85, 66, 84, 90, 1.0)
         + [seg(85, 26, 85, 36, 0.8), seg(85, 134, 85, 144, 0.8), seg(26, 85, 36, 85, 0.8), seg(134, 85, 144, 85, 0.8)]),
    87: ('the HUD menu\'s frame, a quarter turned four ways (within sprite 86)', None),
    88: ('centre mark of a friendly target, a quarter', [ring(70, 0, 24, 1.0, 200, 250)]),
    89: ('centre mark of a hostile or unknown target, turned four ways', [poly((14, 56), (24, 38), (32, 46))]),
    90: ('centre mark of a waypoint or Lagrange point, a quarter', [seg(70, 26, 48, 4, 1.0)]),
    91: ('hull and speed gauge band, a quarter about its top left', [_band]),
    92: ('spare gauge band, a quarter about its top left', [_band]),
}


def coverage(shapes, x, y):
    """How much of the texel whose middle is (x, y) the shapes cover."""
    best = 0.0
    for shape in shapes:
        level = 1.0
        if isinstance(shape, tuple):
            shape, level = shape
        best = max(best, level * _clamp(0.5 - shape(x, y), 0.0, 1.0))
    return best


def atlas(cells):
    """The pixel function of an atlas: each sprite's coverage in white, so the
    HUD's colour is what shows; black is no coverage."""
    picture = [[0.0] * ATLAS for _ in range(ATLAS)]
    for sprite, x, y, width, height, _ in cells:
        shapes = ROLES[sprite][1]
        if shapes is None:
            continue
        for v in range(y, min(y + height, ATLAS)):
            for u in range(x, min(x + width, ATLAS)):
                picture[v][u] = max(picture[v][u], coverage(shapes, u - x + 0.5, v - y + 0.5))

    def pixel(u, v):
        level = int(round(FULL * picture[v][u]))
        return (level, level, level)
    return pixel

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
        # The frame's bands are as wide as this picture: narrow, so that they
        # stay clear of the text the blocks start a few pixels in.
        'images/hud/lcd.lbm': font_file.ilbm(LCD, LCD, lcd),
        'images/hud/reticle.lbm': font_file.ilbm(ATLAS, ATLAS, atlas([c for c in cells if c[5] == RETICLE])),
        'images/hud/tri.lbm': font_file.ilbm(64, 64, tri),
        'images/hud/ucp.lbm': font_file.ilbm(256, 32, ucp),
    }
