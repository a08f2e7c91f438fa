#!/usr/bin/env python3
"""Checks the scene demo's screenshots against its generated geometry, with struct alone.

usage: demo_shots.py check SHOT COPIES [centres]

Prints "covered N" (the pixels that differ from the backdrop outside the logo
squares) or the first fault: a file that is not a 24-bit 800 x 600 bitmap, a
changed pixel outside the projection of every copy's bounding sphere, or (with
"centres") a copy whose centre shows the backdrop.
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


def check(path, copies, centres):
    rows = read_pixels(path)
    backdrop = bytes(reversed(generate.BACKDROP))
    sphere_list = spheres(copies)
    covered = 0
    for y, row in enumerate(rows):
        for x in range(WIDTH):
            if row[3 * x:3 * x + 3] == backdrop or in_logo(x, y):
                continue
            if not inside(x, y, sphere_list):
                return 'pixel (%d, %d) differs from the backdrop outside every copy' % (x, y)
            covered += 1
    if centres:
        for centre, _ in sphere_list:
            x, y = projected(centre)
            if rows[y][3 * x:3 * x + 3] == backdrop:
                return 'the centre of the copy at x = %g shows the backdrop at (%d, %d)' % (centre[0], x, y)
    return 'covered %d' % covered


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[1] != 'check':
        sys.exit(__doc__)
    try:
        print(check(sys.argv[2], int(sys.argv[3]), sys.argv[4:] == ['centres']))
    except (OSError, ValueError) as error:
        print(error)


if __name__ == '__main__':
    main()
