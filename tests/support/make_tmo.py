#!/usr/bin/env python3
"""Writes TMO model files for the model tests, with struct alone.

usage: make_tmo.py FIXTURE OUTPUT
       make_tmo.py --all FOLDER     (every fixture as FOLDER/FIXTURE.tmo)

Numbers written field by field are big-endian; the VERT, INDX and DELT arrays
are little-endian. Chunks are padded to an even length.
"""
import math
import struct
import sys


def chunk(cid, data):
    return cid + struct.pack('>I', len(data)) + data + (b'\0' if len(data) % 2 else b'')


def form(ftype, chunks):
    body = ftype + b''.join(chunks)
    return b'FORM' + struct.pack('>I', len(body)) + body


def cstr(text):
    return text.encode('latin-1') + b'\0'


def ohdr(names, flags=1, count=None, surfaces=0):
    data = struct.pack('>III', flags, surfaces if count is None else count, len(names))
    return chunk(b'OHDR', data + b''.join(cstr(n) for n in names))


def shdr(command='', colour=(1, 1, 1), opacity=1.0, layers=((0, 0, 0), (0, 0, 0), (0, 0, 0)), env='', count=3):
    data = cstr(command) + struct.pack('>4f', *colour, opacity)
    for amount, texture, mode in layers:
        data += struct.pack('>fII', amount, texture, mode)
    return chunk(b'SHDR', data + cstr(env) + struct.pack('>II', count, 0))


def vert(vertices):
    return chunk(b'VERT', b''.join(struct.pack('<%df' % len(v), *v) for v in vertices))


def indx(indices):
    return chunk(b'INDX', struct.pack('>H', 0) + struct.pack('<%dH' % len(indices), *indices))


def delt(deltas):
    return chunk(b'DELT', b'\0' * 8 + b''.join(struct.pack('<6f', *d) for d in deltas))


def fram(keys_per_channel, channels, keys):
    # Joined once: adding to the bytes key by key copies them all each time.
    data = [struct.pack('>II', keys_per_channel, channels)]
    for index, name, frame, spline, tension, continuity, bias, value in keys:
        data += [struct.pack('>I', index), cstr(name), struct.pack('>IB4f', frame, spline, tension, continuity,
                                                                      bias, value)]
    return chunk(b'FRAM', b''.join(data))


def triangle(x, textured=0):
    """Three vertices in the z = 0 plane around x, normals up z."""
    points = [(x, 0, 0), (x + 1, 0, 0), (x, 1, 0)]
    uvs = [(0, 0), (1, 0), (0, 1)]
    return [(*p, 0, 0, 1, *(c for _ in range(textured) for c in uv)) for p, uv in zip(points, uvs)]


def block(x, textured=0, **material):
    vertices = triangle(x, textured)
    return [shdr(count=len(vertices), **material), vert(vertices), indx([0, 1, 2])]


def box_faces(half):
    """The six faces of a cube of the given half size about the origin, four
    vertices each with the face's outward normal and (u, v) over the face;
    each face's triangles turn so that their cross product points outwards."""
    vertices, indices = [], []
    for axis in range(3):
        for sign in (1, -1):
            normal = [0, 0, 0]
            normal[axis] = sign
            a, b = (axis + 1) % 3, (axis + 2) % 3
            if sign < 0:
                a, b = b, a
            base = len(vertices)
            for du, dv in ((0, 0), (1, 0), (1, 1), (0, 1)):
                p = [0.0, 0.0, 0.0]
                p[axis] = sign * half
                p[a] = (2 * du - 1) * half
                p[b] = (2 * dv - 1) * half
                vertices.append((*p, *normal, du, dv))
            indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return vertices, indices


def turned(vertices, yaw, pitch):
    """Positions and normals turned by yaw about y, then by pitch about x (radians)."""
    cy, sy, cp, sp = math.cos(yaw), math.sin(yaw), math.cos(pitch), math.sin(pitch)

    def turn(x, y, z):
        x, z = cy * x + sy * z, -sy * x + cy * z
        return x, cp * y - sp * z, sp * y + cp * z

    return [(*turn(*v[0:3]), *turn(*v[3:6]), *v[6:]) for v in vertices]


def scene_meshes():
    """The scene test's two models as (vertices, indices, material): a turned
    cube under a tiled, point-filtered texture (mode 0), and a translucent,
    untextured quad facing +z."""
    cube, cube_indices = box_faces(0.2)
    quad = [(x, y, 0.3, 0, 0, 1) for x, y in ((-0.25, -0.3), (0.05, -0.3), (0.05, 0.05), (-0.25, 0.05))]
    return {
        'cube': (turned(cube, 0.6, 0.45), cube_indices, dict(layers=((1, 1, 0), (0, 0, 0), (0, 0, 0)))),
        'quad': (quad, [0, 1, 2, 0, 2, 3], dict(colour=QUAD_COLOUR, opacity=0.5,
                                                layers=((1, 0, 0), (0, 0, 0), (0, 0, 0)))),
    }


def scene_models():
    names = {'cube': ['C:\\Scene\\Checker.IFF'], 'quad': []}
    return {name: surfaces_file(b'TMO ', names[name], [[shdr(count=len(v), **m), vert(v), indx(i)]])
            for name, (v, i, m) in scene_meshes().items()}


def surfaces_file(ftype, names, blocks, extra=()):
    return form(ftype, [ohdr(names, surfaces=len(blocks))] + [c for b in blocks for c in b] + list(extra))


RED, GREEN, BLUE, GREY = (1, 0, 0), (0, 1, 0), (0, 0, 1), (0.5, 0.5, 0.5)
GLOW = ((0, 0, 0), (0, 0, 0), (1, 1, 0))
QUAD_COLOUR = (0.25, 0.75, 0.5)
EDGE_RUN = (0, 0.001, 10, 30, 49.5, 74.5, 74.5)


def fram_in_order(falling, count=10000):
    """One morph channel with keys a frame apart, listed by rising or falling frame."""
    frames = range(count - 1, -1, -1) if falling else range(count)
    keys = [(0, 'Wave', f, f % 2, 0, 0, 0, float(f % 9)) for f in frames]
    return surfaces_file(b'TMO2', [], [block(0)], [delt([(0, 0, 0, 0, 0, 0)] * 3), fram(count, 1, keys)])


def fixtures():
    same = dict(colour=GREY)
    morph_deltas = [delt([(0.5 * s, 0, 0, 0, 0, 0)] * 3) for s in (1, 2)]
    keys = [(0, 'Smile', 0, 0, 0, 0, 0, 0.0), (0, 'Smile', 50, 1, 0.5, 0.25, -0.5, 1.0)]
    return {
        'empty': form(b'TMO ', [ohdr(['a.iff'], flags=0, count=5)]),
        'order': surfaces_file(b'TMO ', [], [block(0, colour=RED), block(2, colour=GREEN, opacity=0.5),
                                             block(4, colour=BLUE), block(6, colour=GREY)]),
        'merge': surfaces_file(b'TMO ', [], [block(0, command='a', **same), block(2, command='b', **same)]),
        'merge-morph': surfaces_file(b'TMO2', [], [block(0, command='a', **same), block(2, command='b', **same)],
                                     morph_deltas + [fram(2, 1, keys)]),
        'morph-no-fram': surfaces_file(b'TMO2', [], [block(0, colour=RED), block(2, colour=GREEN)], morph_deltas),
        'morph-short': surfaces_file(b'TMO2', [], [block(0, colour=RED)],
                                     [chunk(b'DELT', b'\0' * 20), fram(1, 1, keys[:1])]),
        'fram-index': surfaces_file(b'TMO2', [], [block(0)],
                                    [delt([(0, 0, 0, 0, 0, 0)] * 3),
                                     fram(1, 2, [(1, 'Blink', 25, 0, 0, 0, 0, 0.5), (7, 'Bad', 0, 0, 0, 0, 0, 1)])]),
        'fram-names': surfaces_file(b'TMO2', [], [block(0)],
                                    [delt([(0, 0, 0, 0, 0, 0)] * 3),
                                     fram(2, 1, [(0, 'Smile', 0, 0, 0, 0, 0, 0.0), (0, 'GRIN', 25, 0, 0, 0, 0, 1.0)])]),
        'fram-no-keys': surfaces_file(b'TMO2', [], [block(0)],
                                      [delt([(0, 0, 0, 0, 0, 0)] * 3), fram(0, 0xFFFFFFFF, [])]),
        'fram-wrapping': surfaces_file(b'TMO2', [], [block(0)],
                                       [delt([(0, 0, 0, 0, 0, 0)] * 3), fram(1718013133, 3303770585, [])]),
        'textures': surfaces_file(b'TMO ', ['C:\\Art\\Ships\\Hull.IFF', 'Glow.iff', 'Chrome.IFF'],
                                  [block(0, 1, layers=((1, 1, 0x23), (0.75, 0, 0), (0, 0, 0))),
                                   block(2, 3, env='D:\\Maps\\Sky.IFF',
                                         layers=((1, 1, 0x104), (1, 3, 0x200), (1, 2, 0)))]),
        'tint': surfaces_file(b'TMO ', [], [block(0, colour=(1, 0.5, 0), layers=((0.5, 0, 0), (0, 0, 0), (0, 0, 0)))]),
        'glow': surfaces_file(b'TMO ', ['Glow.iff'], [block(0, 1, command='<glow channel=thrust>',
                                                         layers=((0, 0, 0), (0, 0, 0), (1, 1, 0))),
                                                   block(2, 1, command='<shine channel=thrust>', layers=GLOW, colour=RED),
                                                   block(4, 1, command='<glow channel=', layers=GLOW, colour=GREEN)]),
        'bump': surfaces_file(b'TMO ', ['Hull.IFF'],
                              [[shdr(count=4, layers=((1, 1, 0), (1, 0, 0), (0, 0, 0))),
                                vert([(0, 0, 0, 0, 0, 1, 0, 0), (2, 0, 0, 0, 0, 1, 1, 0), (2, 2, 0, 0, 0, 1, 1, 1),
                                      (0, 2, 0, 0, 0, 1, 0, 1)]),
                                indx([0, 1, 2, 0, 2, 3])]]),
        'bad-form': form(b'TMOX', [ohdr([])]),
        'no-ohdr': form(b'TMO ', block(0)),
        'no-shdr': form(b'TMO ', [ohdr([], surfaces=2)] + block(0)),
        'no-vert': form(b'TMO ', [ohdr([], surfaces=1), shdr(), indx([0, 1, 2])]),
        'no-indx': form(b'TMO ', [ohdr([], surfaces=1), shdr(), vert(triangle(0))]),
        'bad-index': form(b'TMO ', [ohdr([], surfaces=1), shdr(), vert(triangle(0)), indx([0, 1, 3])]),
        'bad-stride': form(b'TMO ', [ohdr([], surfaces=1), shdr(), vert(triangle(0, 1)), indx([0, 1, 2])]),
        # The header's size and name count reach far past the end of the file.
        'names-past-end': form(b'TMO ', [b'OHDR' + struct.pack('>IIII', 0xBD070000, 1, 1, 0x204F4844) + b'a\0']),
        # A header chunk that claims far more bytes, and names, than the file holds, at the limits.
        'names-past-end-2': form(b'TMO ', [b'OHDR' + struct.pack('>IIII', 0xFFFFFFF0, 1, 1, 0x7FFFFFFF)]),
        'zero-vertices': form(b'TMO ', [ohdr([], surfaces=1), shdr(count=0), vert([]), indx([])]),
        'fram-rising': fram_in_order(False),
        'fram-falling': fram_in_order(True),
        # A run of vertices along x whose steps are 0.001, 9.999, 20, 19.5, 25 and 0 long, normals up z.
        'edges': surfaces_file(b'TMO ', [], [[shdr(count=7), vert([(x, 0, 0, 0, 0, 1) for x in EDGE_RUN]),
                                              indx([0, 1, 2, 2, 3, 4, 4, 5, 6])]]),
        'morph-glow': surfaces_file(b'TMO2', ['Glow.iff'], [block(0, 1, command='<glow channel=thrust>', layers=GLOW)],
                                    [delt([(0.5, 0, 0, 0, 0, 0)] * 3), fram(2, 1, keys)]),
    }


def main():
    made = {**fixtures(), **scene_models()}
    targets = made.keys() if sys.argv[1] == '--all' else [sys.argv[1]]
    for name in targets:
        path = '%s/%s.tmo' % (sys.argv[2], name) if sys.argv[1] == '--all' else sys.argv[2]
        with open(path, 'wb') as out:
            out.write(made[name])


if __name__ == '__main__':
    main()
