#!/usr/bin/env python3
"""Texture coordinates of seeded points, worked out with math alone.

Prints one line per point:
  mode axis sx sy sz cx cy cz start end wrap hwrap px py pz u v
mode is planar, cylinder, cylinder-info or sphere; axis is 1 (x), 2 (y) or 4 (z).
Inputs are rounded to single precision first so a reader starts from the same
numbers.
"""
import math
import random
import struct
import sys

PI = math.pi


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def reorder(axis, v):
    x, y, z = v
    return {1: (y, z, x), 2: (z, x, y), 4: (x, y, z)}[axis]


def planar(axis, size, centre, p):
    d = [1.0 if size[i] == 0 else (p[i] - centre[i] + size[i] / 2) / size[i] for i in range(3)]
    if axis == 1:
        return d[2], 1 - d[1]
    if axis == 2:
        return d[0], 1 - d[2]
    return d[0], 1 - d[1]


def sphere(axis, size, centre, p, ww, hw):
    d = [1.0 if size[i] == 0 else (p[i] - centre[i]) / size[i] for i in range(3)]
    a, b, c = reorder(axis, d)
    if a * a + b * b == 0:
        return 0.5, (0.0 if c > 0 else 1.0)
    r = math.hypot(a, b)
    v = min(0.5 - math.atan2(c, r) / PI, 1.0)
    u = min(math.atan2(b, a) / (2 * PI) + 0.5, 1.0)
    return ww * max(u, 0.0), hw * max(v, 0.0)


def cylinder(axis, size, centre, p, info, wrap):
    rng = 360.0
    if info:
        rng = info[1] - info[0] + (360 if info[1] < info[0] else 0)
    d = [p[i] - centre[i] for i in range(3)]
    start = 0.0
    if info:
        d = [(-p[i] - centre[i]) if size[i] < 0 else d[i] for i in range(3)]
        start = float(info[0])

    def one(s):
        return 1.0 if s == 0 else s

    if axis == 1:
        s, c = -d[1], -d[2]
        start -= 90
        if start < 0:
            start += 360
        if not info and size[1] < 0:
            c = -c
        if not info and size[2] < 0:
            s = -s
        h = (one(size[0]) / 2 + d[0]) / one(size[0])
    elif axis == 2:
        s, c = d[2], d[0]
        start += 90
        if start > 360:
            start -= 360
        if not info and size[0] < 0:
            s = -s
        if not info and size[2] < 0:
            c = -c
        h = (one(size[1]) / 2 + d[1]) / one(size[1])
    else:
        s, c = -d[1], d[0]
        start = 360 - start - 90
        if start < 0:
            start += 360
        start -= rng
        if not info and size[0] < 0:
            c = -c
        if info and size[1] < 0:
            s = -s
        h = (one(size[2]) / 2 + d[2]) / one(size[2])
    if s * s + c * c == 0:
        return 0.0, (0.0 if h >= 0.5 else 1.0)
    theta = math.atan2(s, c)
    if info:
        theta = PI + theta - 2 * PI * start / 360
        if abs(theta) < 1e-5:
            theta = 0.0
        if abs(theta - 2 * PI) < 1e-5:
            theta = 2 * PI
        if theta >= 0 and theta > 2 * PI:
            theta -= 2 * PI
        elif theta < 0:
            theta += 2 * PI
    else:
        theta -= PI / 2
    u = theta / (2 * PI * (rng if rng != 0 else 360) / 360)
    while u > 1:
        u -= 1
    while u < 0:
        u += 1
    return u * wrap, 1 - h


def main():
    rand = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 25)
    sizes = [(2.0, 3.0, 4.0), (-2.0, 1.5, -3.0), (0.0, 2.0, 1.0), (1.0, -1.0, 2.5)]
    infos = [(0, 360), (30, 270), (300, 60)]
    for mode in ('planar', 'cylinder', 'cylinder-info', 'sphere'):
        for axis in (1, 2, 4):
            for n in range(40):
                size = tuple(f32(x) for x in sizes[n % len(sizes)])
                centre = tuple(f32(rand.uniform(-1, 1)) for _ in range(3))
                p = tuple(f32(rand.uniform(-3, 3)) for _ in range(3))
                info = infos[n % len(infos)] if mode == 'cylinder-info' else (0, 0)
                wrap, hwrap = f32(rand.choice((1.0, 2.0, 0.5))), f32(rand.choice((1.0, 3.0)))
                if mode == 'planar':
                    u, v = planar(axis, size, centre, p)
                elif mode == 'sphere':
                    u, v = sphere(axis, size, centre, p, wrap, hwrap)
                else:
                    u, v = cylinder(axis, size, centre, p, info if mode == 'cylinder-info' else None, wrap)
                fields = [mode, axis, *size, *centre, *info, wrap, hwrap, *p, u, v]
                print(' '.join(repr(x) if isinstance(x, float) else str(x) for x in fields))


main()
