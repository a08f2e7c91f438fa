#!/usr/bin/env python3
"""Checks the scene demo's screenshots against its generated geometry, with struct alone.

usage: demo_shots.py check SHOT COPIES [centres] [text]
       demo_shots.py turned SHOT OTHER

check prints "covered N" (the pixels that differ from the backdrop outside the
logo squares) or the first fault: a file that is not a 24-bit 800 x 600 bitmap,
a changed pixel outside the projection of every copy's bounding sphere, or
(with "centres") a copy whose centre shows the backdrop. With "text" the help
and the statistics are shown: their lines are left out of the count and read
against the backdrop instead, and "text N" follows, the pixels of their ink.
The text is added to the picture, so a pixel of its lines outside the logos
and the model (wherever a turn about the y axis takes it) is the backdrop or
brighter than it in every component, and every line has ink there.

turned prints "turned N", the pixels of one copy's projection, outside the logos
and the text, that differ between the two shots.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content', 'demo'))
import generate  # noqa: E402

WIDTH, HEIGHT = 800, 600
FILE_SIZE = 54 + WIDTH * HEIGHT * 3
# The demo camera: eye, field of view (across the width), and the model's scale at the starting zoom.
EYE = (0.0, 0.0, 1.0)
FIELD_OF_VIEW = 1.1
SCALE = 1 / (10 * 4)
# Where the demo screen draws its logos: left, top, width, height.
LOGOS = [((WIDTH - 256) // 2, 0, 256, 256), (WIDTH - 256, HEIGHT - 47, 256, 256), (-62, HEIGHT - 136, 128, 128)]
# Slack for pixel centres and rounding at the edge of a projection, in pixels.
SLACK = 1.5
# The text the demo screen draws with the logos shown: left, top, lines, and the
# characters of the longest line (the help's, from (120, 160); the statistics',
# 60 below the text point (76, height - 135)). Lines are 10 pixels apart, glyphs
# 6 pixels wide.
TEXT = [(120, 160, 13, 58), (76, HEIGHT - 75, 3, 40)]
LINE_PITCH, GLYPH_WIDTH = 10, 6


def read_pixels(path):
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) != FILE_SIZE:
        raise ValueError('%s holds %d bytes, not %d' % (path, len(data), FILE_SIZE))
    magic, size, _, _, offset = struct.unpack('<2sIHHI', data[:14])
    header, width, height, planes, bits, compression = struct.unpack('<IiiHHI', data[14:34])
    if (magic, size, offset, header, width, height, planes, bits, compression) != \
            (b'BM', FILE_SIZE, 54, 40, WIDTH, HEIGHT, 1, 24, 0):
        raise ValueError('%s is not a 24-bit %d x %d bottom-up bitmap' % (path, WIDTH, HEIGHT))
    stride = WIDTH * 3
    # Rows are stored bottom-up, pixels blue, green, red.
    return [data[54 + (HEIGHT - 1 - y) * stride:54 + (HEIGHT - y) * stride] for y in range(HEIGHT)]


def in_logo(x, y):
    return any(left <= x < left + w and top <= y < top + h for left, top, w, h in LOGOS)


def swept_rectangles(copies):
    """Screen rectangles (left, top, right, bottom) that hold each copy's boxes however far the model turned
    about the y axis, as a horizontal drag turns it: each box sweeps a cylinder round that axis."""
    rectangles = []
    for (centre_x, _, _), _ in spheres(copies):
        for half, _, _ in generate.SURFACES:
            reach = abs(centre_x) + SCALE * math.hypot(half[0], half[2])
            corners = [projected((sx * reach, sy * SCALE * half[1], sz * reach))
                       for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
            xs, ys = [c[0] for c in corners], [c[1] for c in corners]
            rectangles.append((min(xs) - 2, min(ys) - 2, max(xs) + 2, max(ys) + 2))
    return rectangles


def text_line(x, y):
    """The text line (block, line) that holds the pixel, or None."""
    for block, (left, top, lines, length) in enumerate(TEXT):
        if left <= x < left + length * GLYPH_WIDTH and top <= y < top + lines * LINE_PITCH:
            return block, (y - top) // LINE_PITCH
    return None


def focal():
    return WIDTH / 2 / math.tan(FIELD_OF_VIEW / 2)


def spheres(copies):
    """Centres and radii of the copies' bounding spheres in the world, as the demo places them."""
    radius = generate.model_radius()
    spacing = radius - 10
    start = -copies * spacing / 2 if copies > 1 else 0.0
    return [((SCALE * (start + i * spacing), 0.0, 0.0), SCALE * radius) for i in range(copies)]


# The camera looks from EYE at the origin with y up: its forward is -z, its right
# up x forward = -x.
def to_camera(point):
    d = [p - e for p, e in zip(point, EYE)]
    return -d[0], d[1], -d[2]


def ray(x, y):
    """The world direction through the centre of pixel (x, y)."""
    f = focal()
    cx, cy = (x + 0.5 - WIDTH / 2) / f, -(y + 0.5 - HEIGHT / 2) / f
    return -cx, cy, -1.0


def inside(x, y, sphere_list):
    direction = ray(x, y)
    length = math.sqrt(sum(c * c for c in direction))
    for centre, radius in sphere_list:
        to_centre = [c - e for c, e in zip(centre, EYE)]
        along = sum(a * b for a, b in zip(to_centre, direction)) / length
        gap = math.sqrt(max(0.0, sum(c * c for c in to_centre) - along * along))
        if along > 0 and gap <= radius + SLACK * along / focal():
            return True
    return False


def projected(point):
    cx, cy, cz = to_camera(point)
    return int(WIDTH / 2 + focal() * cx / cz), int(HEIGHT / 2 - focal() * cy / cz)


def check(path, copies, centres, text):
    rows = read_pixels(path)
    backdrop = bytes(reversed(generate.BACKDROP))
    sphere_list = spheres(copies)
    model = swept_rectangles(copies)
    covered = 0
    ink = {}
    for y, row in enumerate(rows):
        for x in range(WIDTH):
            pixel = row[3 * x:3 * x + 3]
            line = text_line(x, y) if text else None
            if line is not None and not in_logo(x, y) and \
                    not any(left <= x <= right and top <= y <= bottom for left, top, right, bottom in model):
                if any(p < b for p, b in zip(pixel, backdrop)):
                    return 'text pixel (%d, %d) is darker than the backdrop' % (x, y)
                ink[line] = ink.get(line, 0) + (pixel != backdrop)
                continue
            if line is not None or pixel == backdrop or in_logo(x, y):
                continue
            if not inside(x, y, sphere_list):
                return 'pixel (%d, %d) differs from the backdrop outside every copy' % (x, y)
            covered += 1
    if centres:
        for centre, _ in sphere_list:
            x, y = projected(centre)
            if rows[y][3 * x:3 * x + 3] == backdrop:
                return 'the centre of the copy at x = %g shows the backdrop at (%d, %d)' % (centre[0], x, y)
    if not text:
        return 'covered %d' % covered
    for block, (_, _, lines, _) in enumerate(TEXT):
        for line in range(lines):
            if not ink.get((block, line)):
                return 'text line %d of block %d has no ink' % (line, block)
    return 'covered %d text %d' % (covered, sum(ink.values()))


def turned(path, other):
    rows, other_rows = read_pixels(path), read_pixels(other)
    sphere_list = spheres(1)
    changed = 0
    for y, (row, other_row) in enumerate(zip(rows, other_rows)):
        if row == other_row:
            continue
        for x in range(WIDTH):
            if row[3 * x:3 * x + 3] != other_row[3 * x:3 * x + 3] and not in_logo(x, y) and \
                    text_line(x, y) is None and inside(x, y, sphere_list):
                changed += 1
    return 'turned %d' % changed


def main():
    flags = sys.argv[4:]
    try:
        if len(sys.argv) >= 4 and sys.argv[1] == 'check' and set(flags) <= {'centres', 'text'}:
            print(check(sys.argv[2], int(sys.argv[3]), 'centres' in flags, 'text' in flags))
        elif len(sys.argv) == 4 and sys.argv[1] == 'turned':
            print(turned(sys.argv[2], sys.argv[3]))
        else:
            sys.exit(__doc__)
    except (OSError, ValueError) as error:
        print(error)


if __name__ == '__main__':
    main()
