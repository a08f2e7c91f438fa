"""The effect scenes of the visual-effects manager under resource/sfx/: for each kind a high-detail scene
<base>high_0.lws (and high_1.lws for explosions) and a low-detail <base>low.lws, each a flip-book movie of
the 16-frame blast under resource/images/sfx/explosion00..15 sized to the kind (to its sim's radius for
explosions and shockwaves); the point-defence flash
picture resource/images/sfx/lda and two sign pictures sign_on and sign_off; the beam weapons' ray (beam), the
missiles' exhaust (trail), the engines' plasma (plasma) and the reactor's shockwave ring (shockwave) with its
scene sfx/reactor_shockwave.lws and the beam's scene sfx/beam.lws.
"""
import math

import font_file
import lws_seeds

SIZE = 64
FRAMES = 16
# Scene base and radius of each kind, in kind order.
KINDS = [('explosion_', 20), ('small_explosion_', 20), ('hull_impact_', 15), ('asteroid_impact_', 15),
         ('beam_impact_', 15), ('lda_impact_', 35), ('plasma_fire_', 20), ('reactor_explosion_', 30),
         ('antimatter_explosion_', 30)]
EXPLOSIONS = ('explosion_', 'small_explosion_')
# Explosions and shockwaves are asked for at the scale of their sim's radius: their blast is one unit across
# the scale. Hits, flashes and fires come at scale 1 or near it: theirs is the kind's radius.
RADIUS_SCALED = EXPLOSIONS + ('reactor_explosion_', 'antimatter_explosion_')
MOVIE = '<node class=qcMovieAvatar url=texture:/images/sfx/explosion frame_count=%d>' % FRAMES
# The reactor's shockwave fades over the 3 s its template gives it.
SHOCKWAVE = '<node class=qcShockwaveAvatar texture=shockwave lifetime=3>'
BEAM = '<node class=qcBeamAvatar texture=beam repeat=40 speed=4>'


def blast(frame):
    """A ball of fire that swells and cools: white-hot at first, then orange, red and dark at the rim."""
    age = frame / (FRAMES - 1)

    def pixel(x, y):
        r = math.hypot(x - SIZE / 2 + 0.5, y - SIZE / 2 + 0.5) / (SIZE / 2)
        ripple = 0.85 + 0.15 * math.sin(7 * math.atan2(y - SIZE / 2, x - SIZE / 2) + 9 * age)
        edge = (0.35 + 0.6 * age) * ripple
        heat = max(0.0, 1 - r / edge) * (1 - 0.8 * age)
        return (min(255, int(255 * heat * 1.6)), min(255, int(255 * heat * heat * 1.2)), int(255 * heat ** 4))
    return pixel


def glow(colour):
    def pixel(x, y):
        r = math.hypot(x - SIZE / 2 + 0.5, y - SIZE / 2 + 0.5) / (SIZE / 2)
        fade = max(0.0, 1 - r) ** 1.5
        return tuple(int(c * fade) for c in colour)
    return pixel


def sign(lit):
    """A framed panel with a bar across it, bright when lit."""
    def pixel(x, y):
        frame = x < 4 or y < 4 or x >= SIZE - 4 or y >= SIZE - 4
        bar = 24 <= y < 40 and 10 <= x < SIZE - 10
        level = 255 if frame or (bar and lit) else 40 if bar else 0
        return (level, int(level * 0.8), int(level * 0.3))
    return pixel


def ray(x, y):
    """The beam: a white-hot core across v in a blue sheath, pulsing along u (the beam's length)."""
    u, v = x / SIZE, (y + 0.5) / SIZE
    across = abs(v - 0.5) * 2
    pulse = 0.8 + 0.2 * math.sin(2 * math.pi * 3 * u) * math.sin(2 * math.pi * 5 * u + 1)
    core = max(0.0, 1 - across / 0.25) ** 2
    sheath = max(0.0, 1 - across) ** 1.5 * pulse
    return tuple(min(255, int(255 * (core + sheath * c))) for c in (0.25, 0.55, 1.0))


def periodic_noise(u, v, seed):
    """A smooth pattern that tiles in u and v: a few waves of whole periods, each of its own phase."""
    total = 0.0
    for k in range(5):
        a, b = (seed * 7 + k * 3) % 4 + 1, (seed * 5 + k * 11) % 6 + 1
        total += math.sin(2 * math.pi * (a * u + b * v) + seed + k * 1.7) / (k + 1)
    return 0.5 + 0.25 * total


def exhaust(x, y):
    """The trail: soft across u (its width), billowing puffs along v (its length)."""
    u, v = (x + 0.5) / SIZE, y / SIZE
    across = max(0.0, 1 - abs(u - 0.5) * 2) ** 1.2
    puff = 0.55 + 0.45 * periodic_noise(u, v, 3)
    return tuple(min(255, int(c * across * puff)) for c in (235, 215, 190))


def plasma(x, y):
    """The engines' flame: hot streaks running along v, white at their hearts, seamless round the cone in u."""
    u, v = x / SIZE, y / SIZE
    wander = 0.08 * math.sin(2 * math.pi * (2 * v + u)) + 0.04 * math.sin(2 * math.pi * (5 * v - 2 * u))
    streak = 0.5 + 0.3 * math.sin(2 * math.pi * (6 * u + wander)) + 0.2 * math.sin(2 * math.pi * (13 * u - 3 * wander))
    flicker = 0.75 + 0.25 * math.sin(2 * math.pi * (3 * v + 2 * u) + 0.6)
    heat = max(0.0, min(1.0, streak * flicker + 0.15))
    return (min(255, int(255 * heat * 1.3)), int(230 * heat ** 1.5), int(200 * heat ** 3))


def shockwave(x, y):
    """One quadrant of the shockwave, centred on the corner (1, 1): a bright ragged front, a haze behind it."""
    d = math.hypot(SIZE - 1 - x, SIZE - 1 - y) / (SIZE - 1)
    angle = math.atan2(SIZE - 1 - y, SIZE - 1 - x)
    front = 0.82 + 0.012 * math.sin(24 * angle) + 0.01 * math.sin(7 * angle + 1)
    ring = math.exp(-((d - front) / 0.07) ** 2)
    haze = 0.35 * max(0.0, min(1.0, d / front)) ** 2 if d < front else 0.0
    level = min(1.0, ring + haze)
    return (int(255 * level), int(225 * level ** 1.2), int(190 * level ** 1.6))


def node_scene(command, scale=(1, 1, 1)):
    """One null holding the node command, scaled."""
    motion = '(unnamed)\n  9\n  1\n  0 0 0 0 0 0 %g %g %g\n  0 0 0 0 0\nEndBehavior 1\n' % scale
    scene = lws_seeds.HEADER + 'AddNullObject ' + command + '\nShowObject 6 2\nObjectMotion ' + motion + '\n'
    return scene.replace('\n', '\r\n').encode('ascii')


def movie_scene(scale):
    """One movie node, scaled to the effect's radius."""
    return node_scene(MOVIE, (scale, scale, scale))


def files():
    """(relative path under resource/, bytes) of every file."""
    made = {'images/sfx/explosion%02d.lbm' % i: font_file.ilbm(SIZE, SIZE, blast(i)) for i in range(FRAMES)}
    made['images/sfx/lda.lbm'] = font_file.ilbm(SIZE, SIZE, glow((120, 200, 255)))
    made['images/sfx/sign_on.lbm'] = font_file.ilbm(SIZE, SIZE, sign(True))
    made['images/sfx/sign_off.lbm'] = font_file.ilbm(SIZE, SIZE, sign(False))
    made['images/sfx/beam.lbm'] = font_file.ilbm(SIZE, SIZE, ray)
    made['images/sfx/trail.lbm'] = font_file.ilbm(SIZE, SIZE, exhaust)
    made['images/sfx/plasma.lbm'] = font_file.ilbm(SIZE, SIZE, plasma)
    made['images/sfx/shockwave.lbm'] = font_file.ilbm(SIZE, SIZE, shockwave)
    # The shockwave sim scales its avatar to its radius; the beam sim scales z to its reach.
    made['sfx/reactor_shockwave.lws'] = node_scene(SHOCKWAVE)
    made['sfx/beam.lws'] = node_scene(BEAM, (1.5, 1.5, 1))
    for base, radius in KINDS:
        size = 1 if base in RADIUS_SCALED else radius
        made['sfx/%shigh_0.lws' % base] = movie_scene(size)
        made['sfx/%slow.lws' % base] = movie_scene(size)
        if base in EXPLOSIONS:
            made['sfx/%shigh_1.lws' % base] = movie_scene(size * 1.3)
    return made
