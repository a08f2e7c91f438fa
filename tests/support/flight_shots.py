#!/usr/bin/env python3
"""Reads the flight harness's screenshots against the poses it traced, with struct alone (through the
scene demo's reader).

usage: flight_shots.py read SHOT LOG INDEX
       flight_shots.py comms SHOT

The pose is the harness's last "Harness pose" line of LOG before "Screenshot
INDEX written": the ship's centre and radius and the camera (eye, target, up,
field of view across the width), all relative to the graphics focus; the
director's line before it gives the camera's number and the fade. read
prints, one per line:
  camera C         the director's camera
  fade F           how far the view was faded out, 0..1
  backdrop R G B   the picture's commonest colour
  ship X Y R       where the ship's bounding sphere projects, in pixels
  centre 0|1       whether the ship's centre pixel is unlike the backdrop
  cover N          the pixels unlike the backdrop inside that projection, per thousand
  stray N          the pixels of the ship's centre colour near the ship but outside it
  station N        the pixels of the colour at the start waypoint's projected centre
                   (0 when it is off the picture or shows the backdrop)
comms reads where the client draws comms over a camera without the HUD, with
a = the picture's height / 8: the portrait in (5, 5)-(a - 5, a - 5), the text
beside it. It prints, one per line:
  portrait N       the pixels inside the portrait (1 in from its edges) unlike the backdrop, per thousand
  spill N          the pixels just outside the portrait's right and bottom edges (2 to 4 out) of the
                   portrait's commonest colour
  text N           the pixels of the HUD colour (127 or 128, 255, 0) in the text's band beside the
                   portrait (x from a + 5, y from 5 to a)
  left N           the pixels of the HUD colour left of a + 5 in that band
"""
import math
import os
import re
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_shots  # noqa: E402

WIDTH, HEIGHT = demo_shots.WIDTH, demo_shots.HEIGHT
# Pixel centres and rounding at the edge of a projection.
SLACK = 2.0
NUMBER = r'(-?[0-9.e+-]+)'


def read_pixels(path):
    """Rows of (red, green, blue), top first."""
    return [[(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(WIDTH)]
            for row in demo_shots.read_pixels(path)]


def trace_before_shot(log, index):
    """The pose, waypoint and director lines traced last before the screenshot was written."""
    pose = waypoint = director = None
    for line in log.splitlines():
        if 'Harness pose' in line:
            pose = line
        elif 'Harness waypoint' in line:
            waypoint = line
        elif 'Harness director' in line:
            director = line
        elif 'Screenshot %d written' % index in line:
            return pose, waypoint, director
    raise ValueError('no screenshot %d in the log' % index)


def numbers_after(line, word, count):
    match = re.search(word + ' ' + ' '.join([NUMBER] * count), line)
    if not match:
        raise ValueError('no "%s" in: %s' % (word, line))
    return [float(g) for g in match.groups()]


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(a):
    length = math.sqrt(dot(a, a))
    return [x / length for x in a]


class Camera:
    def __init__(self, pose):
        self.eye = numbers_after(pose, 'eye', 3)
        target = numbers_after(pose, 'target', 3)
        up = numbers_after(pose, 'up', 3)
        self.forward = unit(sub(target, self.eye))
        self.right = unit(cross(up, self.forward))
        self.up = cross(self.forward, self.right)
        self.scale = WIDTH / 2 / math.tan(numbers_after(pose, 'fov', 1)[0] / 2)

    def project(self, point, radius=0.0):
        d = sub(point, self.eye)
        z = dot(d, self.forward)
        x = WIDTH / 2 + self.scale * dot(d, self.right) / z
        y = HEIGHT / 2 - self.scale * dot(d, self.up) / z
        # The sphere's silhouette seen from the eye, measured across its centre.
        reach = self.scale * radius / math.sqrt(max(z * z - radius * radius, 1e-9))
        return x, y, reach


def read(shot, log_path, index):
    pixels = read_pixels(shot)
    with open(log_path, encoding='latin-1') as f:
        pose, waypoint, director = trace_before_shot(f.read(), index)
    print('camera %d' % numbers_after(director, 'camera', 1)[0])
    print('fade %g' % numbers_after(director, 'fade', 1)[0])
    backdrop = Counter(p for row in pixels for p in row).most_common(1)[0][0]
    print('backdrop %d %d %d' % backdrop)
    camera = Camera(pose)
    x, y, r = camera.project(numbers_after(pose, 'ship', 3), numbers_after(pose, 'radius', 1)[0])
    print('ship %.1f %.1f %.1f' % (x, y, r))
    own = pixels[int(y)][int(x)]
    print('centre %d' % (own != backdrop))
    inside = changed = stray = 0
    for py in range(max(0, int(y - 3 * r)), min(HEIGHT, int(y + 3 * r) + 1)):
        for px in range(max(0, int(x - 3 * r)), min(WIDTH, int(x + 3 * r) + 1)):
            distance = math.hypot(px + 0.5 - x, py + 0.5 - y)
            if distance <= r:
                inside += 1
                changed += pixels[py][px] != backdrop
            elif distance > r + SLACK and pixels[py][px] == own and own != backdrop:
                stray += 1
    print('cover %d' % (1000 * changed // max(inside, 1)))
    print('stray %d' % stray)
    print('station %d' % station_pixels(pixels, camera, waypoint, backdrop))


def station_pixels(pixels, camera, waypoint, backdrop):
    if not waypoint:
        return 0
    x, y, _ = camera.project(numbers_after(waypoint, 'at', 3))
    if not (0 <= x < WIDTH and 0 <= y < HEIGHT):
        return 0
    colour = pixels[int(y)][int(x)]
    if colour == backdrop:
        return 0
    return sum(row.count(colour) for row in pixels)


def is_hud(colour):
    return colour[0] in (127, 128) and colour[1] == 255 and colour[2] == 0


def comms(shot):
    pixels = read_pixels(shot)
    backdrop = Counter(p for row in pixels for p in row).most_common(1)[0][0]
    a = HEIGHT // 8
    inside = [pixels[y][x] for y in range(6, a - 6) for x in range(6, a - 6)]
    print('portrait %d' % (1000 * sum(p != backdrop for p in inside) // len(inside)))
    own = Counter(inside).most_common(1)[0][0]
    ring = [pixels[y][x] for y in range(5, a - 5) for x in range(a - 3, a)]
    ring += [pixels[y][x] for y in range(a - 3, a) for x in range(5, a - 5)]
    print('spill %d' % sum(p == own and own != backdrop for p in ring))
    band = range(5, a + 1)
    print('text %d' % sum(is_hud(pixels[y][x]) for y in band for x in range(a + 5, WIDTH)))
    print('left %d' % sum(is_hud(pixels[y][x]) for y in band for x in range(0, a + 5)))


def main():
    if len(sys.argv) == 5 and sys.argv[1] == 'read':
        read(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) == 3 and sys.argv[1] == 'comms':
        comms(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
