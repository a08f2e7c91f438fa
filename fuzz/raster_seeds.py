#!/usr/bin/env python3
"""Writes the seed inputs of raster_fuzz into corpus/raster_fuzz/: a screen-space
triangle list with a texture, and a lit model under a perspective matrix."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u32(v):
    return struct.pack('<I', v)


def f32(v):
    return struct.pack('<f', v)


def states(pairs):
    out = bytes([len(pairs)])
    for which, value in pairs:
        out += bytes([which]) + u32(value)
    return out


def screen_seed():
    # 32-bit target, 24-bit depth, 4x4 texture in 565 (format index 1 at bits 3+).
    out = bytes([(1 << 3) | (1 << 1)]) + bytes([3, 3])
    out += bytes(range(32))                       # texture texels
    out += states([(6, 1), (10, 1), (0x80 | (1 << 2), 4)])  # cull none, blend on, stage 0 modulate
    out += bytes([0, 0, 0])                       # no transforms
    out += bytes([0, 10])                         # directional light
    out += bytes([0, 6])                          # format 0, 7 vertices
    for x, y, u, v in [(1, 1, 0, 0), (60, 4, 1, 0), (30, 62, 0.5, 1), (-20, 10, 2, 2), (90, 40, -1, 0.5),
                       (32, 32, 0.25, 0.75), (0, 63, 0, 1)]:
        out += f32(x) + f32(y) + f32(0.5) + f32(1) + u32(0xFF80C040) + f32(u) + f32(v)
    out += u32(0xFF000000) + bytes([4, 0, 6, 5]) + bytes([0, 1, 2, 3, 4, 5])
    return out


def model_seed():
    out = bytes([0, 4, 4]) + bytes(32)
    out += states([(6, 3), (17, 1)])              # cull counter-clockwise, lighting on
    projection = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.0101, 1, 0, 0, -1.0101, 0]
    out += bytes([0, 0, 1]) + b''.join(f32(v) for v in projection)
    out += bytes([1, 50])                         # point light of range 50
    out += bytes([1, 3])                          # format 1, 4 vertices
    for x, y, z in [(-5, -5, 10), (-5, 5, 10), (5, 5, 10), (5, -5, -3)]:
        out += f32(x) + f32(y) + f32(z) + f32(0) + f32(0) + f32(-1) + u32(0xFFFFFFFF)
        out += f32(0) + f32(0) + f32(1) + f32(1)
    out += u32(0) + bytes([6, 0, 4, 3]) + bytes([0, 1, 2])
    return out


def main():
    folder = os.path.join(HERE, 'corpus', 'raster_fuzz')
    os.makedirs(folder, exist_ok=True)
    for name, data in [('screen', screen_seed()), ('model', model_seed())]:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
