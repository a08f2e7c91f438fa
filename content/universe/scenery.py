"""The looks of the star systems' bodies and the player's cockpit: the planet settings "ini:/planets" with
their surface, halo, ring and sun pictures under resource/images/planets/, the planet models at three
levels of detail under resource/models/planets/, the cockpit scene resource/avatars/cockpit/setup.lws with
its canopy frame and the space dust's emitter (its templates under resource/sfx/dust/), and the waypoint
marker resource/avatars/boxes/greenbox.tmo.
"""
import math

import font_file
import lws_seeds
import make_tmo

SIZE = 64
# Rocky, gassy and atmosphere sheets: (name, base colour, second colour), 0..255.
ROCKY = [('rock_basalt', (96, 88, 80), (150, 140, 120)), ('rock_rust', (140, 70, 40), (200, 130, 80))]
GASSY = [('gas_amber', (200, 150, 90), (240, 210, 150)), ('gas_teal', (60, 140, 150), (150, 210, 210))]
AIR = [('air_clouds', (255, 255, 255), (180, 200, 230))]
DETAIL = [('detail_grain', (128, 128, 128), (200, 200, 200))]
SUNS = {'sun_red': (255, 90, 40), 'sun_yellow': (255, 220, 120), 'sun_blue': (150, 190, 255)}
# Segments round and from pole to pole of the planet models, coarsest first.
DETAIL_LEVELS = [(10, 6), (20, 12), (36, 20)]
# The palette the map packer draws body colours from, 0..255 as written.
PALETTE = [(200, 150, 90), (96, 88, 80), (140, 70, 40), (60, 140, 150), (180, 200, 230), (230, 230, 210)]
# The cockpit's canopy: struts (centre, half extents) in metres about the crew's eye, thin and at the edges.
STRUTS = [((-0.62, 0.0, 0.9), (0.02, 0.5, 0.02)), ((0.62, 0.0, 0.9), (0.02, 0.5, 0.02)),
          ((0.0, 0.5, 0.9), (0.64, 0.02, 0.02)), ((0.0, -0.5, 0.9), (0.64, 0.02, 0.02))]
CANOPY_COLOUR = (70, 76, 84)
GREENBOX_HALF = 5.0
# The space dust's emitter in the cockpit, and how large its flakes are drawn (0.15 m at scale 1).
DUST = '<node class=KcParticleEmitterNode emitter=ini:/sfx/dust/emitter dynamics=ini:/sfx/dust/dynamics ' \
       'draw=ini:/sfx/dust/draw>'
DUST_SCALE = 6.0


def noise(x, y, seed):
    """A repeatable value in [0, 1) for a whole-number cell."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = (n ^ (n >> 13)) * 1274126177 & 0xFFFFFFFF
    return (n ^ (n >> 16)) / 4294967296.0


def smooth(x, y, seed, cell):
    """Noise between cells, wrapping round the sheet so that a sphere's seam does not show."""
    cells = SIZE // cell
    fx, fy = x / cell, y / cell
    x0, y0 = int(fx), int(fy)
    tx, ty = fx - x0, fy - y0

    def at(i, j):
        return noise(i % cells, j % cells, seed)

    top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx
    bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx
    return top * (1 - ty) + bottom * ty


def mix(a, b, t):
    return tuple(max(0, min(255, round(a[i] + (b[i] - a[i]) * t))) for i in range(3))


def rocky(base, second, seed):
    def pixel(x, y):
        t = 0.6 * smooth(x, y, seed, 8) + 0.4 * smooth(x, y, seed + 1, 2)
        return mix(base, second, t)
    return pixel


def gassy(base, second, seed):
    def pixel(x, y):
        band = 0.5 + 0.5 * math.sin(y * 0.45 + 3 * smooth(x, y, seed, 16))
        return mix(base, second, band * 0.8 + 0.2 * smooth(x, y, seed + 2, 4))
    return pixel


def glow(colour, falloff):
    """One quadrant of a round glow, brightest at the corner (1, 1)."""
    def pixel(x, y):
        d = math.hypot(SIZE - 1 - x, SIZE - 1 - y) / (SIZE - 1)
        return mix((0, 0, 0), colour, max(0.0, 1 - d) ** falloff)
    return pixel


def halo_ring(x, y):
    """The planet's halo: a soft ring just outside the body's edge."""
    d = math.hypot(SIZE - 1 - x, SIZE - 1 - y) / (SIZE - 1)
    return mix((0, 0, 0), (255, 255, 255), math.exp(-((d - 0.55) / 0.15) ** 2))


def ring_bands(x, y):
    """A quarter of the rings about the far corner, where each half quad of a planet's rings has the
    planet's centre: bands from the rim in to the centre, the centre part clear so that the body shows
    inside, and clear beyond the rim, in the quad's outer corners."""
    u = 1 - math.hypot(SIZE - 1 - x, SIZE - 1 - y) / (SIZE - 1)
    if u < 0 or u > 0.7:
        return (0, 0, 0)
    t = 0.55 + 0.45 * math.sin(u * 60) * math.sin(u * 13 + 1)
    return mix((0, 0, 0), (255, 255, 255), t * min(1.0, u * 8) * min(1.0, (0.7 - u) * 10))


def sun(colour, seed):
    def pixel(x, y):
        return mix(colour, (255, 255, 255), 0.5 * smooth(x, y, seed, 4))
    return pixel


def pictures():
    made = {}
    for seed, (name, base, second) in enumerate(ROCKY):
        made[name] = rocky(base, second, seed)
    for seed, (name, base, second) in enumerate(GASSY):
        made[name] = gassy(base, second, 10 + seed)
    for seed, (name, base, second) in enumerate(AIR + DETAIL):
        made[name] = rocky(base, second, 20 + seed)
    for seed, (name, colour) in enumerate(SUNS.items()):
        made[name] = sun(colour, 30 + seed)
    made['sun_halo'] = glow((255, 255, 255), 2.5)
    made['planethalo'] = halo_ring
    made['ring'] = ring_bands
    return {'images/planets/%s.lbm' % name: font_file.ilbm(SIZE, SIZE, pixel) for name, pixel in made.items()}


def sphere(around, down):
    """A unit sphere of the segments, normals outwards, u round and v from pole to pole."""
    vertices, indices = [], []
    for j in range(down + 1):
        theta = math.pi * j / down
        for i in range(around + 1):
            phi = 2 * math.pi * i / around
            n = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            vertices.append((*n, *n, i / around, j / down))
    for j in range(down):
        for i in range(around):
            a = j * (around + 1) + i
            b = a + around + 1
            indices += [a, a + 1, b, a + 1, b + 1, b]
    return vertices, indices


def plain_model(vertices, indices, colour):
    """One untextured surface of the colour: positions and normals only."""
    vertices = [v[:6] for v in vertices]
    return make_tmo.form(b'TMO ', [make_tmo.ohdr([], surfaces=1),
                                   make_tmo.shdr(colour=colour, count=len(vertices)), make_tmo.vert(vertices),
                                   make_tmo.indx(indices)])


def planet_model(vertices, indices):
    """One surface over the planet sheet beside it; the planets draw it with shaders of their own."""
    layers = ((1, 1, 0), (0, 0, 0), (0, 0, 0))
    return make_tmo.form(b'TMO ', [make_tmo.ohdr(['planet.iff'], surfaces=1),
                                   make_tmo.shdr(layers=layers, count=len(vertices)), make_tmo.vert(vertices),
                                   make_tmo.indx(indices)])


def boxes(parts):
    vertices, indices = [], []
    for centre, half in parts:
        faces, face_indices = make_tmo.box_faces(1.0)
        base = len(vertices)
        vertices += [(centre[0] + v[0] * half[0], centre[1] + v[1] * half[1], centre[2] + v[2] * half[2], *v[3:])
                     for v in faces]
        indices += [base + i for i in face_indices]
    return vertices, indices


def planets_ini():
    lines = ['[Planets]', 'atmosphere_height=2.6', 'max_rings=4', 'rings_prob=0.35', 'atmosphere_threshold=0.4']
    lines += ['rocky_planet_textures[]=texture:/images/planets/' + name for name, _, _ in ROCKY]
    lines += ['gassy_planet_textures[]=texture:/images/planets/' + name for name, _, _ in GASSY]
    lines += ['atmosphere_planet_textures[]=texture:/images/planets/' + name for name, _, _ in AIR]
    lines += ['detail_planet_textures[]=texture:/images/planets/' + name for name, _, _ in DETAIL]
    lines += ['planet_models[]=model:/models/planets/planet%d' % level for level in range(len(DETAIL_LEVELS))]
    # Pixels of projected radius: coarse up to 12, finer up to 12 + 60, finest beyond.
    lines += ['detail_switch[]=12', 'detail_switch[]=60', 'detail_switch[]=100000']
    lines += ['colours[]=(%d,%d,%d)' % colour for colour in PALETTE]
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


def cockpit_scene():
    """The canopy, and the space dust the view streams past: its flakes drawn DUST_SCALE times their size."""
    dust_motion = '(unnamed)\n  9\n  1\n  0 0 0 0 0 0 %g %g %g\n  0 0 0 0 0\nEndBehavior 1\n' % ((DUST_SCALE,) * 3)
    scene = (lws_seeds.HEADER + lws_seeds.element('LoadObject Objects\\canopy.lwo', lws_seeds.STILL)
             + 'AddNullObject ' + DUST + '\nShowObject 6 2\nObjectMotion ' + dust_motion + '\n')
    return scene.replace('\n', '\r\n').encode('ascii')


def files():
    """(relative path under resource/, bytes) of every file."""
    made = pictures()
    made['planets.ini'] = planets_ini()
    made['models/planets/planet.lbm'] = font_file.ilbm(SIZE, SIZE, rocky(*ROCKY[0][1:], 40))
    for level, (around, down) in enumerate(DETAIL_LEVELS):
        made['models/planets/planet%d.tmo' % level] = planet_model(*sphere(around, down))
    made['avatars/cockpit/setup.lws'] = cockpit_scene()
    made['avatars/cockpit/canopy.tmo'] = plain_model(*boxes(STRUTS), tuple(c / 255 for c in CANOPY_COLOUR))
    made['avatars/boxes/greenbox.tmo'] = plain_model(*make_tmo.box_faces(GREENBOX_HALF), (0.2, 0.9, 0.3))
    return made
