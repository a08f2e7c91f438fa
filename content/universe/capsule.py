"""The capsule jump's content under resource/: the glow of the disc a jumping ship passes through
(images/sfx/capsule_jump), the two wall layers of the capsule-space tunnel (capsule_tunnel and
capsule_tunnel2, streaks of light that tile along and around the tunnel) and its ribbons of light
(capsule_beam), the tunnel's hum with its sound template and the jolt of the entry's force feedback;
and the engine's two lens-flare textures the disc and the tunnel's flares and sparks draw with
(images/sfx/lens_flares and lens_reflections), a shape in each quarter.
There is no entry sound: a ship leaving the tunnel waits while that sound plays, and the mixer plays on
the wall clock, so a run with a fixed game step would no longer repeat.
"""
import math
import random

import font_file
import hud_cues

SIZE = 64


def disc_glow(x, y):
    """A white-blue flash: bright along the disc's centre row, fading up and down and to the sides."""
    across = abs(x - SIZE / 2 + 0.5) / (SIZE / 2)
    along = abs(y - SIZE / 2 + 0.5) / (SIZE / 2)
    level = max(0.0, 1 - along) ** 2 * (1 - 0.6 * across)
    return (int(210 * level + 45 * level ** 3), int(225 * level + 30 * level ** 3), 255 if level > 0.02 else 0)


def streaks(seed, count, fade):
    """Streaks of light along the tunnel (v), jittered around it (u); both directions tile."""
    rng = random.Random(seed)
    lines = [(rng.uniform(0, SIZE), rng.uniform(0.8, 2.5), rng.uniform(0.4, 1.0), rng.uniform(0, 2 * math.pi))
             for _ in range(count)]

    def pixel(x, y):
        level = 0.0
        for centre, width, strength, phase in lines:
            d = min(abs(x - centre), SIZE - abs(x - centre))
            pulse = 0.6 + 0.4 * math.sin(2 * math.pi * y / SIZE * 2 + phase)
            level += strength * pulse * math.exp(-(d / width) ** 2)
        level = min(1.0, level * fade)
        grey = int(255 * level)
        return (grey, grey, grey)
    return pixel


def beam(x, y):
    """A ribbon's cross-section: a thin core down its middle (v = 0.5) in a faint haze. The ribbons are
    drawn twice, added to the walls behind them, so the picture stays dim."""
    d = abs(y - SIZE / 2 + 0.5) / (SIZE / 2)
    level = 0.3 * math.exp(-(d / 0.12) ** 2) + 0.06 * math.exp(-(d / 0.5) ** 2)
    level *= 0.8 + 0.2 * math.sin(2 * math.pi * x / SIZE)
    grey = int(255 * level)
    return (grey, grey, grey)


FLARE = 128
HALF = FLARE // 2


def quarters(shapes):
    """A picture of four shapes, one to a quarter: top left, top right, bottom left, bottom right; each
    shape maps (x, y) in -1..1 about its quarter's centre to a level 0..1, drawn warm white."""
    def pixel(x, y):
        shape = shapes[(2 if y >= HALF else 0) + (1 if x >= HALF else 0)]
        u = ((x % HALF) + 0.5) / HALF * 2 - 1
        v = ((y % HALF) + 0.5) / HALF * 2 - 1
        level = max(0.0, min(1.0, shape(u, v)))
        return (int(255 * level), int(240 * level), int(215 * level))
    return pixel


def glow(u, v):
    r = math.hypot(u, v)
    return max(0.0, 1 - r) ** 3 + 0.25 * max(0.0, 1 - r) * (abs(math.cos(6 * math.atan2(v, u))) ** 12)


def halo(u, v):
    r = math.hypot(u, v)
    return math.exp(-((r - 0.7) / 0.08) ** 2) * 0.8 + max(0.0, 1 - r / 0.25) ** 2


def star(u, v):
    r = math.hypot(u, v)
    rays = math.exp(-abs(u) / 0.03) * max(0.0, 1 - abs(v)) + math.exp(-abs(v) / 0.03) * max(0.0, 1 - abs(u))
    return max(0.0, 1 - r) ** 4 + 0.8 * rays * max(0.0, 1 - r)


def spark(u, v):
    return max(0.0, 1 - math.hypot(u, v) / 0.6) ** 2


def disc(u, v):
    return 0.5 * max(0.0, 1 - math.hypot(u, v)) ** 0.5 * (1 if math.hypot(u, v) < 0.95 else 0)


def ring(u, v):
    return math.exp(-((math.hypot(u, v) - 0.8) / 0.06) ** 2) * 0.6


def hexagon(u, v):
    a = math.atan2(v, u)
    edge = math.cos(math.pi / 6) / math.cos((a % (math.pi / 3)) - math.pi / 6)
    return 0.4 if math.hypot(u, v) < 0.9 * edge else 0.0


def dot(u, v):
    return max(0.0, 1 - math.hypot(u, v) / 0.3)


def hum(seconds=2.0):
    """The tunnel's low hum, whole periods only so that it loops cleanly."""
    count = int(hud_cues.RATE * seconds)
    return [int(6000 * (math.sin(2 * math.pi * 55 * i / hud_cues.RATE)
                        + 0.4 * math.sin(2 * math.pi * 110 * i / hud_cues.RATE)
                        + 0.2 * math.sin(2 * math.pi * 165 * i / hud_cues.RATE))) for i in range(count)]


def template(lines):
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


def files():
    """(relative path under resource/, bytes) of every file."""
    return {
        'images/sfx/capsule_jump.lbm': font_file.ilbm(SIZE, SIZE, disc_glow),
        'images/sfx/capsule_tunnel.lbm': font_file.ilbm(SIZE, SIZE, streaks(11, 7, 0.45)),
        'images/sfx/capsule_tunnel2.lbm': font_file.ilbm(SIZE, SIZE, streaks(23, 5, 0.35)),
        'images/sfx/capsule_beam.lbm': font_file.ilbm(SIZE, SIZE, beam),
        'images/sfx/lens_flares.lbm': font_file.ilbm(FLARE, FLARE, quarters([glow, halo, star, spark])),
        'images/sfx/lens_reflections.lbm': font_file.ilbm(FLARE, FLARE, quarters([disc, ring, hexagon, dot])),
        'audio/sfx/capsule_tunnel.wav': hud_cues.wav(hum()),
        'audio/sfx/capsule_tunnel.ini': template(
            ['; The hum of capsule space while the ship rides the tunnel.', '[Class]', 'name=KcLoopSoundNode',
             '[Properties]', 'url=sound:/audio/sfx/capsule_tunnel', 'volume=0.8', 'min_range=200']),
        'forcefeedback/capsule_entry.ini': template(
            ['; A jolt as the ship enters or leaves capsule space.', '[Class]', 'name=KcForceFeedback',
             '[Properties]', 'url=ini:/forcefeedback/capsule_entry', 'infinite=0']),
    }
