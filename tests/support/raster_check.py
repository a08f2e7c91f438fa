#!/usr/bin/env python3
"""Independent check of rasterized images with exact rational arithmetic.

Usage: raster_check.py MODE SCENE IMAGE [SCENE IMAGE ...]
  coverage: 'step S' and triangles 'tri x0 y0 x1 y1 x2 y2'; every pixel must hold
            S times the number of triangles covering its centre (grey, clamped to 255).
  gouraud:  triangles 'tri x y r g b' x3 (colours 0..1); covered pixels hold the
            screen-linear colour within 1/255, others black.
  texture:  triangles 'tri x y rhw u v' x3 and the texture as a PPM; covered pixels
            hold the perspective-correct texel (point sampled, wrapped) within 1/255,
            except within 1/100 texel of a texel boundary; 'texture PATH' names the
            texture's PPM.
Numbers are exact fractions such as 517/256. Pixel centres lie on whole
coordinates; a centre on an edge belongs to a triangle only on its top edge
(horizontal with the triangle below, y downwards) or a left edge (the triangle
to the right). Prints 'ok' and statistics per image, or the mismatches, then 'all ok'
when every image passed; exits 1 otherwise.
"""
import sys
from fractions import Fraction as F


def read_ppm(path):
    data = open(path, 'rb').read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            while data[pos:pos + 1] != b'\n':
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b'P6' and int(fields[3]) == 255
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, [tuple(pixels[i:i + 3]) for i in range(0, width * height * 3, 3)]


def on_inside(a, b, o):
    """Whether centres exactly on edge a-b belong to the triangle with third corner o."""
    if a[1] == b[1]:
        return o[1] > a[1]
    x_line = a[0] + (o[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
    return o[0] > x_line


def barycentric(p, corners):
    (x0, y0), (x1, y1), (x2, y2) = corners
    area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
    if area == 0:
        return None
    weights = []
    for k in range(3):
        a, b = corners[(k + 1) % 3], corners[(k + 2) % 3]
        e = ((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])) / area
        if e < 0 or (e == 0 and not on_inside(a, b, corners[k])):
            return None
        weights.append(e)
    return weights


def check(mode, scene_path, image_path):
    width, height, pixels = read_ppm(image_path)
    step = 1
    triangles = []
    for line in open(scene_path):
        words = line.split()
        if not words:
            continue
        if words[0] == 'step':
            step = int(words[1])
        elif words[0] == 'texture':
            tex_w, tex_h, texels = read_ppm(words[1])
        elif words[0] == 'tri':
            triangles.append([F(w) for w in words[1:]])
    per_corner = {'coverage': 2, 'gouraud': 5, 'texture': 5}[mode]
    shapes = []
    for t in triangles:
        corners = [(t[k * per_corner], t[k * per_corner + 1]) for k in range(3)]
        xs = [c[0] for c in corners]
        ys = [c[1] for c in corners]
        shapes.append((t, corners, (min(xs) // 1, max(xs) // 1 + 1, min(ys) // 1, max(ys) // 1 + 1)))
    bad = []
    max_count = 0
    covered = 0
    skipped = 0
    for j in range(height):
        for i in range(width):
            p = (F(i), F(j))
            count = 0
            expected = (0, 0, 0)
            tolerance = 0
            for t, corners, box in shapes:
                if not (box[0] <= i <= box[1] and box[2] <= j <= box[3]):
                    continue
                w = barycentric(p, corners)
                if w is None:
                    continue
                count += 1
                if mode == 'gouraud':
                    expected = tuple(sum(w[k] * t[k * 5 + 2 + c] for k in range(3)) * 255 for c in range(3))
                    tolerance = 1
                elif mode == 'texture':
                    rhw = sum(w[k] * t[k * 5 + 2] for k in range(3))
                    u = sum(w[k] * t[k * 5 + 2] * t[k * 5 + 3] for k in range(3)) / rhw * tex_w
                    v = sum(w[k] * t[k * 5 + 2] * t[k * 5 + 4] for k in range(3)) / rhw * tex_h
                    near_edge = min(u - (u // 1), 1 - (u - (u // 1)), v - (v // 1), 1 - (v - (v // 1)))
                    if near_edge < F(1, 100):
                        tolerance = 256
                        skipped += 1
                    else:
                        expected = texels[int(v // 1) % tex_h * tex_w + int(u // 1) % tex_w]
                        tolerance = 1
            max_count = max(max_count, count)
            covered += count > 0
            if mode == 'coverage':
                expected = (min(255, count * step),) * 3
            got = pixels[j * width + i]
            if any(abs(got[c] - expected[c]) > tolerance for c in range(3)):
                bad.append('pixel %d,%d: got %s expected %s (%d triangles)' %
                           (i, j, got, tuple(float(e) for e in expected), count))
    if bad:
        print(scene_path + ':\n' + '\n'.join(bad[:20]))
        print('%d mismatches' % len(bad))
        return False
    print('ok covered=%d max_count=%d skipped=%d' % (covered, max_count, skipped))
    return True


def main():
    mode = sys.argv[1]
    pairs = sys.argv[2:]
    results = [check(mode, pairs[k], pairs[k + 1]) for k in range(0, len(pairs), 2)]
    if all(results):
        print('all ok')
        return 0
    return 1


if __name__ == '__main__':
    sys.exit(main())
