"""The ships', stations' and gates' models and panel textures, and comms' faces.

Every model is built of convex pieces (lofted rings, slabs), each facet with its
own outward normal and texture coordinates projected on its main axis, so that
the panel textures tile at one scale over a whole hull. A model has three
surfaces: the hull, lit, with a dim copy of its panels glowing under it so that
its shadowed side still reads; the canopy or windows; and the engines' nozzles,
glowing as the forward thrust channel ("lz") drives them. Noses point along +z,
up is +y; each model fits the box of its template's width, height and length.
A hull's scene puts a flame cone on each engine's nozzle, burning with the same
channel, and the missile's a trail behind its motor, lit once the motor is.
"""
import math
import random

import font_file
import make_tmo

# The panel textures' side in texels.
PANEL_SIZE = 64
# The dim copy's share of the lit panels' colour.
SHADE = 0.3


class Mesh:
    """Triangles by surface: (x, y, z, nx, ny, nz, u, v) vertices and their indices."""

    def __init__(self, tile, uv=None):
        self.tile = tile
        self.uv = uv
        self.surfaces = {'hull': ([], []), 'glass': ([], []), 'nozzle': ([], [])}
        # Each engine's nozzle: (x, y, z of its back cap, radius).
        self.nozzles = []

    def facet(self, surface, points, inside):
        """A flat convex polygon turned to face away from the point inside."""
        normal = unit(cross(sub(points[1], points[0]), sub(points[2], points[0])))
        centre = [sum(p[i] for p in points) / len(points) for i in range(3)]
        if dot(normal, sub(centre, inside)) < 0:
            points, normal = points[::-1], [-n for n in normal]
        axis = max(range(3), key=lambda i: abs(normal[i]))
        a, b = [i for i in range(3) if i != axis]
        vertices, indices = self.surfaces[surface]
        base = len(vertices)
        # A quarter tile off, so that the seams miss the models' planes of symmetry.
        uv = self.uv or (lambda p: (p[a] / self.tile + 0.25, p[b] / self.tile + 0.25))
        vertices += [(*p, *normal, *uv(p)) for p in points]
        indices += [i for k in range(1, len(points) - 1) for i in (base, base + k, base + k + 1)]

    def solid(self, surface, rings, caps=(True, True)):
        """The convex hull of rings of equal point counts, walls between them and caps at the ends."""
        count = len(rings[0])
        inside = [sum(p[i] for ring in rings for p in ring) / (count * len(rings)) for i in range(3)]
        for near, far in zip(rings, rings[1:]):
            for k in range(count):
                quad = [near[k], near[(k + 1) % count], far[(k + 1) % count], far[k]]
                if distance(quad[0], quad[1]) + distance(quad[2], quad[3]) > 1e-6:
                    self.facet(surface, unique(quad), inside)
        for ring, cap in zip((rings[0], rings[-1]), caps):
            if cap and distance(ring[0], ring[1]) > 1e-6:
                self.facet(surface if cap is True else cap, ring, inside)

    def triangles(self):
        return sum(len(indices) // 3 for _, indices in self.surfaces.values())


def unique(points):
    kept = []
    for p in points:
        if not kept or distance(p, kept[-1]) > 1e-6:
            kept.append(p)
    return kept if distance(kept[0], kept[-1]) > 1e-6 else kept[:-1]


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(a):
    length = math.sqrt(dot(a, a)) or 1.0
    return [c / length for c in a]


def distance(a, b):
    return math.sqrt(dot(sub(a, b), sub(a, b)))


def ring(z, half_x, half_y, sides=8, at=(0.0, 0.0), turn=0.0):
    """An ellipse of sides points across z about (x, y) = at."""
    return [(at[0] + half_x * math.cos(turn + 2 * math.pi * k / sides),
             at[1] + half_y * math.sin(turn + 2 * math.pi * k / sides), z) for k in range(sides)]


def hull_along(mesh, stations, sides=8, at=(0.0, 0.0), surface='hull', caps=(True, True), turn=None):
    """A body lofted along z through (z, half width, half height) stations."""
    turn = math.pi / sides if turn is None else turn
    mesh.solid(surface, [ring(z, hx, hy, sides, at, turn) for z, hx, hy in stations], caps)


def slab(mesh, root, tip, surface='hull'):
    """A wing or fin: root and tip edges as (x, y, z front, z back, half thickness), spread along x or y
    by where the tip lies."""
    rings = []
    for x, y, front, back, half in (root, tip):
        if abs(tip[0] - root[0]) >= abs(tip[1] - root[1]):
            rings.append([(x, y + half, front), (x, y + half, back), (x, y - half, back), (x, y - half, front)])
        else:
            rings.append([(x + half, y, front), (x + half, y, back), (x - half, y, back), (x - half, y, front)])
    mesh.solid(surface, rings)


def box(mesh, centre, half, surface='hull'):
    cx, cy, cz = centre
    hx, hy, hz = half
    rings = [[(cx - hx, cy - hy, z), (cx + hx, cy - hy, z), (cx + hx, cy + hy, z), (cx - hx, cy + hy, z)]
             for z in (cz - hz, cz + hz)]
    mesh.solid(surface, rings)


def engine(mesh, x, y, back, length, radius, sides=8):
    """A nacelle whose nozzle, its back cap, glows with the thrust."""
    mesh.nozzles.append((x, y, back, radius * 0.8))
    hull_along(mesh, [(back, radius * 0.8, radius * 0.8), (back + 0.15 * length, radius, radius),
                      (back + length, radius * 0.7, radius * 0.7)], sides, (x, y), caps=('nozzle', True))


def mirrored(build):
    for side in (1, -1):
        build(side)


# ---- Ships (nose at +z) ----

def fighter(mesh, w, h, l):
    """A broad dart: a pointed fuselage, delta wings over most of its length with wingtip rails, a canopy
    forward, twin engines in the wing roots and twin canted fins."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz * 0.9, hx * 0.48, hy * 0.95), (-hz * 0.3, hx * 0.48, hy * 0.98),
                      (hz * 0.35, hx * 0.28, hy * 0.65), (hz * 0.8, hx * 0.12, hy * 0.3), (hz, 0.02, 0.02)])
    # The canopy over the crew's seat, (0, 1.5, 5) of the setup scene; the docking hatch is on the nose.
    hull_along(mesh, [(hz * 0.25, hx * 0.02, hy * 0.3), (hz * 0.62, hx * 0.14, hy * 0.4),
                      (hz * 0.85, hx * 0.02, hy * 0.2)], 6, (0, hy * 0.45), surface='glass')

    def side(s):
        slab(mesh, (s * hx * 0.25, -hy * 0.05, hz * 0.55, -hz * 0.9, hy * 0.35),
             (s * hx * 0.9, -hy * 0.25, -hz * 0.05, -hz * 0.9, hy * 0.15))
        box(mesh, (s * hx * 0.92, -hy * 0.1, -hz * 0.45), (hx * 0.08, hy * 0.85, hz * 0.5))
        slab(mesh, (s * hx * 0.2, 0, hz * 0.75, hz * 0.45, hy * 0.1), (s * hx * 0.5, 0, hz * 0.6, hz * 0.5, hy * 0.06))
        engine(mesh, s * hx * 0.52, -hy * 0.12, -hz, hz * 1.0, hy * 0.88)
        # The cannon pods under the wings, muzzles forward.
        hull_along(mesh, [(-hz * 0.7, hy * 0.4, hy * 0.4), (hz * 0.4, hy * 0.4, hy * 0.4),
                          (hz * 0.6, hy * 0.15, hy * 0.15)],
                   6, (s * hx * 0.75, -hy * 0.55))
        slab(mesh, (s * hx * 0.3, hy * 0.3, -hz * 0.2, -hz * 0.9, hx * 0.03),
             (s * hx * 0.45, hy, -hz * 0.65, -hz * 0.95, hx * 0.02))
    mirrored(side)


def attack_ship(mesh, w, h, l):
    """A heavier dart: forward-swept canards, broad main wings carrying the engines, twin fins."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz * 0.9, hx * 0.25, hy * 0.55), (0, hx * 0.3, hy * 0.7), (hz * 0.6, hx * 0.18, hy * 0.45),
                      (hz, hx * 0.04, hy * 0.08)], 6)
    hull_along(mesh, [(hz * 0.05, hx * 0.02, hy * 0.3), (hz * 0.3, hx * 0.15, hy * 0.3),
                      (hz * 0.6, hx * 0.02, hy * 0.2)],
               6, (0, hy * 0.45), surface='glass')

    def side(s):
        slab(mesh, (s * hx * 0.25, -hy * 0.1, hz * 0.1, -hz * 0.6, hy * 0.15),
             (s * hx, -hy * 0.3, -hz * 0.45, -hz * 0.75, hy * 0.06))
        slab(mesh, (s * hx * 0.2, 0, hz * 0.6, hz * 0.35, hy * 0.06),
             (s * hx * 0.55, 0, hz * 0.7, hz * 0.55, hy * 0.04))
        engine(mesh, s * hx * 0.55, -hy * 0.3, -hz, hz * 0.8, hy * 0.7)
        slab(mesh, (s * hx * 0.3, hy * 0.3, -hz * 0.3, -hz * 0.85, hx * 0.03),
             (s * hx * 0.4, hy, -hz * 0.7, -hz * 0.95, hx * 0.02))
    mirrored(side)


def wren(mesh, w, h, l):
    """A flat, round-winged racer: a blended body, a bubble canopy, one big engine and the pylons' stubs."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz * 0.8, hx * 0.3, hy * 0.5), (-hz * 0.2, hx * 0.6, hy * 0.55),
                      (hz * 0.4, hx * 0.35, hy * 0.45),
                      (hz, hx * 0.05, hy * 0.1)], 10)
    hull_along(mesh, [(-hz * 0.05, hx * 0.02, hy * 0.3), (hz * 0.2, hx * 0.16, hy * 0.45),
                      (hz * 0.45, hx * 0.02, hy * 0.2)],
               8, (0, hy * 0.35), surface='glass')
    engine(mesh, 0, 0, -hz, hz * 0.7, hy * 0.55, 10)

    def side(s):
        slab(mesh, (s * hx * 0.5, 0, hz * 0.1, -hz * 0.6, hy * 0.12),
             (s * hx, -hy * 0.2, -hz * 0.3, -hz * 0.55, hy * 0.05))
        slab(mesh, (s * hx * 0.15, hy * 0.3, -hz * 0.3, -hz * 0.8, hx * 0.03),
             (s * hx * 0.3, hy, -hz * 0.6, -hz * 0.9, hx * 0.02))
    mirrored(side)


def drone(mesh, w, h, l):
    """The raiders' drone: a blunt armoured wedge with a sensor dome, broad armoured wings carrying cheek guns
    and four engines in the back plate."""
    hx, hy, hz = w / 2, h / 2, l / 2
    mesh.solid('hull', [[(-hx * 0.7, -hy * 0.8, -hz * 0.8), (hx * 0.7, -hy * 0.8, -hz * 0.8),
                         (hx * 0.75, hy * 0.7, -hz * 0.8),
                         (-hx * 0.75, hy * 0.7, -hz * 0.8)],
                        [(-hx * 0.55, -hy * 0.8, hz * 0.3), (hx * 0.55, -hy * 0.8, hz * 0.3),
                         (hx * 0.6, hy * 0.7, hz * 0.3),
                         (-hx * 0.6, hy * 0.7, hz * 0.3)],
                        [(-hx * 0.2, -hy * 0.4, hz), (hx * 0.2, -hy * 0.4, hz), (hx * 0.25, hy * 0.15, hz),
                         (-hx * 0.25, hy * 0.15, hz)]])
    hull_along(mesh, [(hz * 0.35, hx * 0.05, hy * 0.05), (hz * 0.5, hx * 0.15, hy * 0.3),
                      (hz * 0.7, hx * 0.05, hy * 0.05)],
               8, (0, hy * 0.6), surface='glass')

    def side(s):
        slab(mesh, (s * hx * 0.7, 0, hz * 0.2, -hz * 0.8, hy * 0.3),
             (s * hx, -hy * 0.2, -hz * 0.3, -hz * 0.85, hy * 0.2))
        box(mesh, (s * hx * 0.6, -hy * 0.7, hz * 0.5), (hx * 0.05, hy * 0.08, hz * 0.5))
        for y in (-0.4, 0.35):
            engine(mesh, s * hx * 0.4, hy * y, -hz, hz * 0.5, hy * 0.32)
    mirrored(side)


def tug(mesh, w, h, l):
    """A work boat: a boxy cab up front, a keel frame, four thruster pods on outriggers, a clamp at the nose."""
    hx, hy, hz = w / 2, h / 2, l / 2
    box(mesh, (0, hy * 0.2, hz * 0.45), (hx * 0.35, hy * 0.55, hz * 0.3))
    box(mesh, (0, hy * 0.45, hz * 0.62), (hx * 0.3, hy * 0.2, hz * 0.14), surface='glass')
    box(mesh, (0, -hy * 0.1, -hz * 0.3), (hx * 0.15, hy * 0.2, hz * 0.6))
    for s in (1, -1):
        box(mesh, (s * hx * 0.2, -hy * 0.4, hz * 0.88), (hx * 0.04, hy * 0.15, hz * 0.12))
        for y in (1, -1):
            box(mesh, (s * hx * 0.55, y * hy * 0.3, -hz * 0.55), (hx * 0.3, hy * 0.05, hz * 0.06))
            engine(mesh, s * hx * 0.82, y * hy * 0.55, -hz, hz * 0.55, hy * 0.3)


def freighter(mesh, w, h, l):
    """A hauler: a bridge block up front, a spine carrying cargo containers, a drive section with three engines."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(hz * 0.6, hx * 0.3, hy * 0.5), (hz * 0.85, hx * 0.3, hy * 0.5), (hz, hx * 0.2, hy * 0.35)], 4,
               turn=math.pi / 4)
    box(mesh, (0, hy * 0.5, hz * 0.75), (hx * 0.22, hy * 0.12, hz * 0.08), surface='glass')
    box(mesh, (0, 0, 0), (hx * 0.08, hy * 0.08, hz * 0.6))
    for k in range(3):
        z = hz * (0.35 - 0.35 * k)
        for x, y in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            box(mesh, (x * hx * 0.28, y * hy * 0.45, z), (hx * 0.25, hy * 0.4, hz * 0.15))
    hull_along(mesh, [(-hz * 0.85, hx * 0.45, hy * 0.6), (-hz * 0.6, hx * 0.5, hy * 0.7)], 6)
    for x in (-0.5, 0, 0.5):
        engine(mesh, hx * x, 0, -hz, hz * 0.2, hy * 0.28)


def turret_fighter(mesh, w, h, l):
    """The pylon-borne turret fighter: a ball cockpit, a gun pair ahead and short stub wings with engines."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz * 0.7, hx * 0.2, hy * 0.5), (-hz * 0.2, hx * 0.42, hy * 0.95),
                      (hz * 0.3, hx * 0.4, hy * 0.9),
                      (hz * 0.6, hx * 0.15, hy * 0.4)], 10)
    hull_along(mesh, [(hz * 0.1, hx * 0.1, hy * 0.1), (hz * 0.35, hx * 0.3, hy * 0.45),
                      (hz * 0.55, hx * 0.1, hy * 0.15)],
               8, (0, hy * 0.25), surface='glass')

    def side(s):
        box(mesh, (s * hx * 0.2, -hy * 0.3, hz * 0.7), (hx * 0.04, hy * 0.08, hz * 0.3))
        slab(mesh, (s * hx * 0.35, 0, hz * 0.1, -hz * 0.5, hy * 0.15),
             (s * hx * 0.85, 0, -hz * 0.2, -hz * 0.5, hy * 0.1))
        engine(mesh, s * hx * 0.85, 0, -hz, hz * 0.9, hy * 0.25)
    mirrored(side)


def pod_ship(mesh, w, h, l):
    """The keel pod, the remote fighter: a stubby capsule with a canopy ring, side thrusters and one engine."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz * 0.8, hx * 0.35, hy * 0.6), (-hz * 0.3, hx * 0.5, hy * 0.95),
                      (hz * 0.4, hx * 0.45, hy * 0.85),
                      (hz, hx * 0.1, hy * 0.2)], 10)
    hull_along(mesh, [(hz * 0.3, hx * 0.2, hy * 0.2), (hz * 0.55, hx * 0.32, hy * 0.4), (hz * 0.8, hx * 0.1, hy * 0.1)],
               8, (0, hy * 0.2), surface='glass')
    engine(mesh, 0, 0, -hz, hz * 0.4, hy * 0.5, 10)
    for s in (1, -1):
        slab(mesh, (s * hx * 0.4, 0, 0, -hz * 0.5, hy * 0.1), (s * hx, 0, -hz * 0.3, -hz * 0.6, hy * 0.05))


def missile(mesh, w, h, l):
    """A missile: a long tube with a pointed head, cruciform tail fins and one motor."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz * 0.95, hx * 0.45, hy * 0.45), (hz * 0.6, hx * 0.45, hy * 0.45),
                      (hz * 0.85, hx * 0.3, hy * 0.3),
                      (hz, 0.01, 0.01)], 8, caps=('nozzle', True))
    hull_along(mesh, [(hz * 0.55, hx * 0.46, hy * 0.46), (hz * 0.62, hx * 0.46, hy * 0.46)], 8, surface='glass')
    for s in (1, -1):
        slab(mesh, (s * hx * 0.3, 0, -hz * 0.5, -hz * 0.9, hx * 0.04), (s * hx, 0, -hz * 0.75, -hz * 0.95, hx * 0.03))
        slab(mesh, (0, s * hy * 0.3, -hz * 0.5, -hz * 0.9, hx * 0.04), (0, s * hy, -hz * 0.75, -hz * 0.95, hx * 0.03))


def cargo_pod(mesh, w, h, l):
    """A cargo pod: a ribbed, octagonal canister with end caps and a beacon."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz, hx * 0.7, hy * 0.7), (-hz * 0.85, hx * 0.95, hy * 0.95), (hz * 0.85, hx * 0.95, hy * 0.95),
                      (hz, hx * 0.7, hy * 0.7)], 8)
    for z in (-0.5, 0, 0.5):
        hull_along(mesh, [(hz * z - hz * 0.05, hx, hy), (hz * z + hz * 0.05, hx, hy)], 8)
    box(mesh, (0, hy * 0.95, 0), (hx * 0.08, hy * 0.08, hx * 0.08), surface='glass')


def gunnery_target(mesh, w, h, l):
    """A gunnery target: a hub on a strut between two square boards, each with a bright centre facing +z."""
    hx, hy, hz = w / 2, h / 2, l / 2
    hull_along(mesh, [(-hz, hy * 0.3, hy * 0.3), (hz, hy * 0.3, hy * 0.3)], 8)
    box(mesh, (0, 0, 0), (hx * 0.5, hy * 0.08, hz * 0.15))
    for s in (1, -1):
        box(mesh, (s * hx * 0.75, 0, 0), (hx * 0.25, hy, hz * 0.2))
        box(mesh, (s * hx * 0.75, 0, hz * 0.22), (hx * 0.08, hy * 0.3, hz * 0.02), surface='glass')


# ---- Stations, gates (docking at +z) ----

def station(mesh, radius, arms, port, tower=True):
    """A hub with a ring, arms ending in docking bays and a spine out to the port at (0, 0, port)."""
    r = radius
    hull_along(mesh, [(-r * 0.35, r * 0.15, r * 0.15), (-r * 0.25, r * 0.3, r * 0.3), (r * 0.25, r * 0.3, r * 0.3),
                      (r * 0.35, r * 0.15, r * 0.15)], 12, turn=0)
    hull_along(mesh, [(-r * 0.05, r * 0.32, r * 0.32), (r * 0.05, r * 0.32, r * 0.32)], 12, surface='glass', turn=0)
    box(mesh, (0, 0, (r * 0.3 + port) / 2), (r * 0.05, r * 0.05, (port - r * 0.3) / 2))
    box(mesh, (0, 0, port - r * 0.04), (r * 0.12, r * 0.12, r * 0.04))
    box(mesh, (0, 0, port), (r * 0.08, r * 0.08, r * 0.01), surface='glass')
    for k in range(arms):
        angle = 2 * math.pi * k / arms
        c, s = math.cos(angle), math.sin(angle)
        outer = [(c * r * 0.95 - s * d, s * r * 0.95 + c * d) for d in (-r * 0.06, r * 0.06)]
        inner = [(c * r * 0.28 - s * d, s * r * 0.28 + c * d) for d in (-r * 0.06, r * 0.06)]
        mesh.solid('hull', [[(x, y, z) for x, y in inner + outer[::-1]] for z in (-r * 0.05, r * 0.05)])
        centre = (c * r * 0.85, s * r * 0.85, 0)
        box(mesh, centre, (r * 0.12, r * 0.12, r * 0.12))
        box(mesh, (centre[0], centre[1], r * 0.12), (r * 0.08, r * 0.08, r * 0.005), surface='glass')
    ring_solid(mesh, r * 0.6, r * 0.03, r * 0.03, 24)
    if tower:
        # A spine aft to an antenna mast across the whole height.
        hull_along(mesh, [(-r * 0.9, r * 0.06, r * 0.06), (-r * 0.35, r * 0.1, r * 0.1)], 6)
        box(mesh, (0, 0, -r * 0.93), (r * 0.04, r * 0.99, r * 0.04))
        for y in (-0.7, 0.7):
            box(mesh, (0, r * y, -r * 0.93), (r * 0.2, r * 0.02, r * 0.02))


def ring_solid(mesh, radius, half_width, half_depth, segments, surface='hull'):
    """A square-sectioned ring about the z axis, segment by segment."""
    for k in range(segments):
        a, b = 2 * math.pi * k / segments, 2 * math.pi * (k + 1) / segments
        corners = [(radius - half_width, -half_depth), (radius + half_width, -half_depth),
                   (radius + half_width, half_depth), (radius - half_width, half_depth)]
        mesh.solid(surface, [[(math.cos(t) * d, math.sin(t) * d, z) for d, z in corners] for t in (a, b)])


def gate(mesh, radius):
    """A jump gate: a thick ring, a glowing inner lining and four pylons holding emitters."""
    ring_solid(mesh, radius * 0.8, radius * 0.1, radius * 0.08, 24)
    ring_solid(mesh, radius * 0.68, radius * 0.02, radius * 0.04, 24, 'glass')
    for k in range(4):
        t = math.pi / 4 + k * math.pi / 2
        box(mesh, (math.cos(t) * radius * 0.93, math.sin(t) * radius * 0.93, 0),
            (radius * 0.07, radius * 0.07, radius * 0.14))


def gunstar(mesh, radius):
    """The navy's gunstar: an armoured core with three gun turrets on long barrels and a bridge tower."""
    r = radius
    hull_along(mesh, [(-r * 0.5, r * 0.2, r * 0.2), (-r * 0.3, r * 0.4, r * 0.4), (r * 0.3, r * 0.4, r * 0.4),
                      (r * 0.5, r * 0.2, r * 0.2)], 6)
    box(mesh, (0, r * 0.45, r * 0.1), (r * 0.1, r * 0.1, r * 0.15))
    box(mesh, (0, r * 0.53, r * 0.2), (r * 0.08, r * 0.03, r * 0.06), surface='glass')
    for k in range(3):
        t = 2 * math.pi * k / 3 - math.pi / 2
        at = (math.cos(t) * r * 0.5, math.sin(t) * r * 0.5)
        hull_along(mesh, [(-r * 0.2, r * 0.15, r * 0.15), (r * 0.2, r * 0.15, r * 0.15)], 8, at)
        for d in (-1, 1):
            box(mesh, (at[0] + d * r * 0.05, at[1], r * 0.55), (r * 0.02, r * 0.02, r * 0.35))
        engine(mesh, at[0], at[1], -r * 0.45, r * 0.25, r * 0.08)


# What each hull is, and its template's box or reach in metres:
# name -> (builder, builder's sizes, folder under resource/sims, panel colour, accent colour, metres a tile).
MODELS = {
    'player_fighter': (fighter, (10, 4, 15), 'ships', (200, 204, 212), (40, 90, 170), 8.0),
    'fast_attack': (attack_ship, (10, 4, 16), 'ships/player', (150, 160, 150), (170, 120, 30), 8.0),
    'sea_wren': (wren, (9, 3, 12), 'ships/multiplayer', (210, 200, 170), (30, 130, 130), 6.0),
    'drone': (drone, (40, 16, 50), 'ships', (170, 50, 45), (60, 60, 60), 20.0),
    'tug': (tug, (14, 8, 22), 'ships/player', (200, 170, 40), (40, 40, 40), 10.0),
    'freighter': (freighter, (40, 16, 50), 'ships', (140, 130, 120), (180, 90, 30), 20.0),
    'raider': (attack_ship, (12, 5, 18), 'ships', (90, 80, 70), (180, 30, 30), 8.0),
    'heavy_corvette': (attack_ship, (20, 9, 34), 'ships/player', (120, 130, 145), (200, 150, 40), 10.0),
    'turret_fighter': (turret_fighter, (5, 2, 7), 'ships/player', (180, 190, 200), (120, 40, 150), 4.0),
    'keelpod': (pod_ship, (6, 3, 8), 'ships/player', (190, 190, 180), (40, 120, 60), 4.0),
    'missile': (missile, (0.8, 0.8, 4), 'munitions', (210, 210, 210), (200, 40, 30), 2.0),
    'cargo_pod': (cargo_pod, (6, 6, 12), 'cargo', (200, 150, 60), (40, 40, 40), 6.0),
    'ammo_pod': (cargo_pod, (3, 3, 6), 'cargo', (110, 120, 80), (200, 160, 40), 3.0),
    'gunnery_target': (gunnery_target, (12, 6, 4), 'ships', (230, 120, 40), (235, 235, 225), 4.0),
    'navy_yard': (lambda m, r: station(m, r, 4, 120.0), (150,), 'stations', (160, 176, 200), (40, 60, 120), 60.0),
    'post': (lambda m, r: station(m, r, 2, r * 0.7, False), (60,), 'stations', (150, 150, 140), (140, 60, 30), 30.0),
    'outpost': (lambda m, r: station(m, r, 3, r * 0.8), (90,), 'stations', (170, 160, 140), (50, 110, 60), 40.0),
    'gunstar': (gunstar, (120,), 'ships/navy', (110, 120, 140), (200, 60, 40), 50.0),
    'gate': (gate, (200,), 'stations', (120, 120, 130), (80, 160, 220), 80.0),
}


def mesh_of(name):
    build, sizes, _, _, _, tile = MODELS[name]
    mesh = Mesh(tile)
    build(mesh, *sizes)
    return mesh


def panels(colour, accent, seed, plain=False):
    """A 64-texel panel tile: dark seams, an accent stripe and, on a ship, plates of slightly varied shade and a
    few hatches. A station's plates are four times as large and all of one shade, so that each of its sides
    reads as one colour from afar."""
    rng = random.Random(seed)
    plate = 32 if plain else 16
    plates = {(px, py): 1.0 if plain or rng.random() < 0.6 else rng.choice((0.9, 0.94, 1.06))
              for py in range(PANEL_SIZE // plate) for px in range(PANEL_SIZE // plate)}
    hatches = set() if plain else {(rng.randrange(4), rng.randrange(4)) for _ in range(2)}
    stripe = range(28, 30) if plain else range(28, 34)

    def texel(x, y):
        cell = (x // plate, y // plate)
        if x % plate == 0 or y % plate == 0:
            return tuple(round(c * 0.55) for c in colour)
        if y in stripe:
            return accent
        if cell in hatches and 4 <= x % 16 < 12 and 4 <= y % 16 < 12 and (x % 16 in (4, 11) or y % 16 in (4, 11)):
            return tuple(round(c * 0.7) for c in colour)
        return tuple(min(255, round(c * plates[cell])) for c in colour)
    return [[texel(x, y) for x in range(PANEL_SIZE)] for y in range(PANEL_SIZE)]


def picture(texels):
    return font_file.ilbm(len(texels[0]), len(texels), lambda x, y: texels[y][x])


def glass(accent):
    """Canopies and windows: dark blue glass lit from within by the accent."""
    return [[tuple(round(20 + 0.4 * c) for c in accent) if (x // 4 + y // 4) % 4 else (150, 200, 230)
             for x in range(16)] for y in range(16)]


NOZZLE = [[(255, 170 + (x * y) % 60, 60) for x in range(8)] for y in range(8)]


def model_files(name):
    """{file name: bytes} of a model's TMO and its textures, named after it."""
    _, _, folder, colour, accent, _ = MODELS[name]
    mesh = mesh_of(name)
    base = name + '_hull'
    texels = panels(colour, accent, name, plain=folder == 'stations')
    shaded = [[tuple(round(SHADE * c) for c in t) for t in row] for row in texels]
    textures = {base + '_panels': texels, base + '_shade': shaded, base + '_glass': glass(accent),
                base + '_nozzle': NOZZLE}
    names = [texture + '.iff' for texture in textures]
    # Layers name textures from 1; the hull's panels are lit, their shade glows.
    materials = {'hull': ('', ((1, 1, 0), (0, 0, 0), (1, 2, 0))), 'glass': ('', ((0, 0, 0), (0, 0, 0), (1, 3, 0))),
                 'nozzle': ('glow channel=lz', ((0, 0, 0), (0, 0, 0), (1, 4, 0)))}
    blocks = []
    for surface, (vertices, indices) in mesh.surfaces.items():
        if not vertices:
            continue
        command, layers = materials[surface]
        textured = sum(1 for layer in layers if layer[1])
        rows = [(*v[:6], *(v[6:8] * textured)) for v in vertices]
        blocks.append([make_tmo.shdr(command=command, layers=layers, count=len(rows)), make_tmo.vert(rows),
                       make_tmo.indx(indices)])
    files = {base + '.tmo': make_tmo.surfaces_file(b'TMO ', names, blocks)}
    files.update({texture + '.lbm': picture(texels) for texture, texels in textures.items()})
    return files


# The engines' flames: a cone on each nozzle pointing aft, as long as the nozzle is wide, its far end narrowed to
# the splay. A flame shakes a camera within three of its radii (the nozzle's here), so a ship's own flames leave its
# cockpit's view and the camera behind it still; the missile's exhaust trail from the tail of its tube.
FLAME = '<node class=qcFlameConeAvatar channel=lz splay=0.45 tint=(1,0.72,0.4)>'
FLAME_LENGTH = 1.0
TRAIL = ('<node class=qcMissileTrailAvatar texture=trail lifetime=1.2 min_radius=0.3 max_radius=5 '
         'tint=(1,0.85,0.7) channel=lz>')


def null(command, at, heading=0.0, scale=(1, 1, 1)):
    """A scene's null holding a node command, placed, turned about y by heading degrees and scaled."""
    return ('AddNullObject %s\nShowObject 6 2\nObjectMotion (unnamed)\n  9\n  1\n  %g %g %g %g 0 0 %g %g %g\n'
            '  0 0 0 0 0\nEndBehavior 1\n\n' % (command, *at, heading, *scale))


def effect_nulls(name):
    """The flames on a model's nozzles and, for the missile, its trail."""
    mesh = mesh_of(name)
    text = ''.join(null(FLAME, (x, y, z), 180, (r, r, FLAME_LENGTH * r)) for x, y, z, r in mesh.nozzles)
    if name == 'missile':
        text += null(TRAIL, (0, 0, -MODELS[name][1][2] / 2))
    return text


def hull_files(scene_text):
    """{path under resource/sims: bytes} of every model with its scene, whose text scene_text(name) gives, followed by
    the model's effects."""
    files = {}
    for name, (_, _, folder, _, _, _) in MODELS.items():
        for file_name, data in model_files(name).items():
            files[folder + '/' + file_name] = data
        scene = scene_text(name) + effect_nulls(name)
        files[folder + '/' + name + '_hull.lws'] = scene.replace('\n', '\r\n').encode('latin-1')
    return files
