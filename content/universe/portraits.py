"""Comms' talking heads and the logo screen's picture. A talking head is a
rounded head for each speaker, its face painted on a texture of its own (skin,
hair, eyes, brows, a beard or a scar, a collar in the speaker's colours),
glowing, as the head scenes carry no lights. Each face looks along -z at its
scene's camera; the texture spans the head's front from left to right and top
to bottom.
"""
import math

import font_file
import ships

SIZE = 64

# speaker -> (skin, hair, hair style, eyes, collar, beard, scar); Harrow, at the post, wears his pressure
# helmet, its visor up.
FACES = {
    'bryn': ((200, 160, 120), (70, 45, 25), 'short', (60, 110, 160), (40, 70, 130), False, False),
    'young_bryn': ((220, 180, 140), (110, 70, 35), 'long', (60, 110, 160), (40, 120, 90), False, False),
    'dunn': ((150, 110, 80), (30, 30, 30), 'bald', (50, 40, 30), (120, 100, 60), True, False),
    'harrow': ((190, 160, 140), (220, 220, 228), 'helmet', (40, 60, 60), (200, 200, 210), True, True),
    'rusk': ((120, 90, 70), (20, 15, 10), 'crest', (120, 40, 30), (140, 30, 30), False, True),
    'ysolde': ((230, 190, 160), (180, 60, 30), 'long', (50, 120, 70), (110, 40, 130), False, False),
    'odrik': ((170, 130, 100), (90, 90, 90), 'bald', (70, 70, 100), (60, 90, 60), True, False),
    'marrick': ((210, 170, 140), (230, 200, 120), 'crest', (40, 80, 140), (160, 140, 40), False, False),
}
# The head's half width, half height and half depth in metres.
HEAD_HALF = (0.3, 0.42, 0.3)


def scaled(colour, amount):
    return tuple(max(0, min(255, round(c * amount))) for c in colour)


def face(speaker):
    """The speaker's face as rows of texels, lit from the upper left."""
    skin, hair, style, eyes, collar, beard, scar = FACES[speaker]

    def texel(x, y):
        u, v = (x + 0.5) / SIZE * 2 - 1, (y + 0.5) / SIZE * 2 - 1
        shade = 1.05 - 0.25 * (u * u) - 0.1 * max(0.0, v) + 0.08 * (-u - v) / 2
        if v > 0.78:
            return scaled(collar, 1.1 - 0.3 * abs(u))
        if style == 'helmet' and not (abs(u) < 0.55 and -0.38 < v < 0.48):
            return scaled(hair, 1.0 - 0.05 * abs(u))
        hair_line = {'short': -0.55, 'long': -0.5, 'bald': -0.9, 'crest': -0.65, 'helmet': -1}[style]
        if v < hair_line or (style == 'long' and abs(u) > 0.72 and v < 0.55) or (
                style == 'crest' and abs(u) < 0.22 and v < -0.4):
            return scaled(hair, shade)
        if style != 'bald' and abs(u) > 0.85 and v < 0.1:
            return scaled(hair, shade * 0.9)
        for side in (-1, 1):
            ex, ey = side * 0.33, -0.18
            if (u - ex) ** 2 / 0.025 + (v - ey) ** 2 / 0.006 < 1:
                return eyes if (u - ex) ** 2 + (v - ey) ** 2 < 0.004 else (235, 235, 230)
            if abs(u - ex) < 0.17 and -0.32 < v < -0.27:
                return scaled(hair, 0.8)
        if abs(u) < 0.07 and -0.15 < v < 0.2:
            return scaled(skin, shade * (0.8 if u > 0 else 1.0))
        if abs(u) < 0.22 and 0.38 < v < 0.44:
            return (120, 50, 50)
        if beard and v > 0.3 and abs(u) < 0.75 - 0.3 * (v - 0.3):
            return scaled(hair, shade * 0.9)
        if scar and abs(u - 0.45 - 0.3 * (v + 0.1)) < 0.03 and -0.35 < v < 0.25:
            return scaled(skin, 0.6)
        return scaled(skin, shade)
    return [[texel(x, y) for x in range(SIZE)] for y in range(SIZE)]


def head_mesh():
    """A head lofted top to bottom through rounded rings, the face's texture spread over its front."""
    hx, hy, hz = HEAD_HALF
    mesh = ships.Mesh(1.0, uv=lambda p: ((p[0] / hx + 1) / 2, (hy - p[1]) / (2 * hy)))
    rings = []
    for k in range(9):
        t = math.pi * k / 8
        y, r = hy * math.cos(t), math.sin(t) ** 0.7
        # A narrower jaw below the middle, a neck at the bottom.
        width = r * (1 if y > 0 else 0.8 + 0.2 * (1 + y / hy))
        rings.append([(hx * max(width, 0.35 if k == 8 else 0.02) * math.cos(2 * math.pi * j / 12), y,
                       hz * max(r, 0.35 if k == 8 else 0.02) * math.sin(2 * math.pi * j / 12)) for j in range(12)])
    mesh.solid('hull', rings)
    return mesh.surfaces['hull']


def picture(speaker):
    texels = face(speaker)
    return font_file.ilbm(SIZE, SIZE, lambda x, y: texels[y][x])


def logo():
    """The logo screen's picture, 256 by 128: an orrery, a sun and three planets on their rings, gold on black."""
    width, height = 256, 128
    cx, cy = width / 2, height / 2
    gold, dim = (230, 180, 60), (120, 90, 30)
    planets = [(30, 0.6, (120, 170, 220), 5), (46, 2.4, (200, 90, 60), 7), (60, 4.2, (150, 200, 120), 6)]

    def texel(x, y):
        dx, dy = x + 0.5 - cx, (y + 0.5 - cy) * 2.2
        r = math.hypot(dx, dy)
        if r < 14:
            return scaled(gold, 1.2 - r / 30)
        for orbit, angle, colour, size in planets:
            px, py = orbit * math.cos(angle), orbit * math.sin(angle)
            if math.hypot(dx - px, (dy - py) / 2.2) < size:
                return colour
        if any(abs(r - orbit) < 1.0 for orbit, _, _, _ in planets):
            return dim
        return (0, 0, 0)
    return font_file.ilbm(width, height, texel)
