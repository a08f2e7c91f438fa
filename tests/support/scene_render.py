#!/usr/bin/env python3
"""Draws the scene test's models the way a fixed-function pipeline of the
graphics layer would, pixel by pixel in plain Python, as the reference the
device's frame is compared with.

usage: scene_render.py texture PATH       (the cube's texture as a BMP file)
       scene_render.py render OUT.ppm [PLANE]
PLANE is "a,b,c,d": only points where a x + b y + c z + d > 0 are drawn.

The scene: the models of make_tmo.scene_meshes at PLACES, a camera at
(0, 0, 1) looking at the origin with y up and a field of view of 1.1 radians
across, near and far planes 0.1 and 100000, one white directional light
shining along (0, -1, -1), a black background, 640 x 480 pixels.

Pipeline: left-handed camera space; pixel centres on whole coordinates;
triangles turning counter-clockwise on the screen are culled; colours and
texture coordinates interpolate with perspective correction, depth linearly
on the screen; vertex lighting is the light's colour times the material's
times the cosine to the light; the opaque cube modulates a point-sampled,
tiled texture by it and writes depth; the half-transparent quad adds half
its lit colour where it passes the less-or-equal depth test, writing no
depth.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_tmo  # noqa: E402

WIDTH, HEIGHT = 640, 480
EYE, TARGET, UP = (0.0, 0.0, 1.0), (0.0, 0.0, 0.0), (0.0, 1.0, 0.0)
FIELD_OF_VIEW = 1.1
NEAR, FAR = 0.1, 100000.0
LIGHT = (0.0, -1.0, -1.0)
# Where the scene file puts each model.
PLACES = {'cube': (0.05, 0.0, 0.0), 'quad': (0.0, 0.0, 0.0)}
TEXTURE_SIZE = 4
TEXEL_A, TEXEL_B = (1.0, 1.0, 1.0), (1.0, 0.0, 0.0)


def texel(x, y):
    return TEXEL_A if (x + y) % 2 == 0 else TEXEL_B


def sub(a, b):
    return tuple(p - q for p, q in zip(a, b))


def dot(a, b):
    return sum(p * q for p, q in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    length = math.sqrt(dot(a, a))
    return tuple(p / length for p in a)


def write_texture(path):
    """A 24-bit BMP, rows bottom up (the texture's top row is v = 0)."""
    row = (TEXTURE_SIZE * 3 + 3) & ~3
    pixels = b''
    for y in reversed(range(TEXTURE_SIZE)):
        line = b''.join(bytes(round(c * 255) for c in reversed(texel(x, y))) for x in range(TEXTURE_SIZE))
        pixels += line + b'\0' * (row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, TEXTURE_SIZE, TEXTURE_SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as out:
        out.write(header + info + pixels)


class Camera:
    def __init__(self):
        self.forward = unit(sub(TARGET, EYE))
        self.right = unit(cross(UP, self.forward))
        self.up = cross(self.forward, self.right)
        self.cot = 1.0 / math.tan(FIELD_OF_VIEW / 2)
        self.aspect = WIDTH / HEIGHT

    def project(self, p):
        """Screen x, y, depth and 1/w of a world point."""
        d = sub(p, EYE)
        x, y, z = dot(d, self.right), dot(d, self.up), dot(d, self.forward)
        return ((1 + self.cot * x / z) * WIDTH / 2, (1 - self.aspect * self.cot * y / z) * HEIGHT / 2,
                FAR / (FAR - NEAR) * (1 - NEAR / z), 1 / z)


def lit(normal, colour):
    towards = unit(tuple(-c for c in LIGHT))
    cosine = max(0.0, dot(unit(normal), towards))
    return tuple(min(1.0, c * cosine) for c in colour)


class Frame:
    def __init__(self, plane):
        self.colour = [[(0.0, 0.0, 0.0)] * WIDTH for _ in range(HEIGHT)]
        self.depth = [[1.0] * WIDTH for _ in range(HEIGHT)]
        self.plane = plane
        self.camera = Camera()

    def triangle(self, corners, shade):
        """corners: (world position, attributes); shade(attributes, x, y, depth)."""
        s = [self.camera.project(p) for p, _ in corners]
        area = (s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[2][0] - s[0][0]) * (s[1][1] - s[0][1])
        if area <= 0:
            return
        x0, x1 = max(0, math.ceil(min(p[0] for p in s))), min(WIDTH - 1, math.floor(max(p[0] for p in s)))
        y0, y1 = max(0, math.ceil(min(p[1] for p in s))), min(HEIGHT - 1, math.floor(max(p[1] for p in s)))
        # Each corner's values over w, and 1/w, interpolate linearly on the screen.
        values = [[*(a * p[3] for a in (*corner[0], *corner[1])), p[3]] for corner, p in zip(corners, s)]
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                w = []
                for k in range(3):
                    a, b = s[(k + 1) % 3], s[(k + 2) % 3]
                    w.append(((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / area)
                if min(w) < 0:
                    continue
                depth = sum(wk * p[2] for wk, p in zip(w, s))
                if depth > self.depth[y][x]:
                    continue
                mixed = [sum(w[k] * values[k][i] for k in range(3)) for i in range(len(values[0]))]
                point = [m / mixed[-1] for m in mixed[:-1]]
                if self.plane and dot(self.plane[:3], point[:3]) + self.plane[3] <= 0:
                    continue
                shade(point[3:], x, y, depth)


def render(plane):
    frame = Frame(plane)
    meshes = make_tmo.scene_meshes()

    def draw(name, shade):
        vertices, indices, material = meshes[name]
        at = PLACES[name]
        colour = material.get('colour', (1, 1, 1))
        tint = material['layers'][0][0]
        colour = tuple(tint * c for c in colour)
        for t in range(0, len(indices), 3):
            corners = []
            for i in indices[t:t + 3]:
                v = vertices[i]
                corners.append((tuple(p + q for p, q in zip(v[0:3], at)), (*lit(v[3:6], colour), *v[6:8])))
            frame.triangle(corners, shade)

    def cube(a, x, y, depth):
        r, g, b, u, v = a
        t = texel(math.floor(u * TEXTURE_SIZE) % TEXTURE_SIZE, math.floor(v * TEXTURE_SIZE) % TEXTURE_SIZE)
        frame.colour[y][x] = (r * t[0], g * t[1], b * t[2])
        frame.depth[y][x] = depth

    def quad(a, x, y, depth):
        alpha = meshes['quad'][2]['opacity']
        frame.colour[y][x] = tuple(min(1.0, d + alpha * c) for d, c in zip(frame.colour[y][x], a[:3]))

    draw('cube', cube)
    draw('quad', quad)
    return frame.colour


def main():
    if sys.argv[1] == 'texture':
        write_texture(sys.argv[2])
        return
    plane = tuple(float(p) for p in sys.argv[3].split(',')) if len(sys.argv) > 3 else None
    colour = render(plane)
    with open(sys.argv[2], 'wb') as out:
        out.write(b'P6\n%d %d\n255\n' % (WIDTH, HEIGHT))
        out.write(bytes(round(c * 255) for row in colour for pixel in row for c in pixel))


main()
