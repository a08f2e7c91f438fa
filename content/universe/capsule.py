"""The capsule jump's content under resource/: the glow of the disc a jumping ship passes through
(images/sfx/capsule_jump), the two wall layers of the capsule-space tunnel (capsule_tunnel and
capsule_tunnel2, streaks of light that tile along and around the tunnel) and its ribbons of light
(capsule_beam), the tunnel's hum with its sound template and the jolt of the entry's force feedback.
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
    """A ribbon's cross-section: a hot core down its middle (v = 0.5), soft edges."""
    d = abs(y - SIZE / 2 + 0.5) / (SIZE / 2)
    level = math.exp(-(d / 0.25) ** 2) + 0.3 * math.exp(-(d / 0.6) ** 2)
    level = min(1.0, level) * (0.85 + 0.15 * math.sin(2 * math.pi * x / SIZE))
    grey = int(255 * level)
    return (grey, grey, grey)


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
        'images/sfx/capsule_tunnel.lbm': font_file.ilbm(SIZE, SIZE, streaks(11, 9, 0.9)),
        'images/sfx/capsule_tunnel2.lbm': font_file.ilbm(SIZE, SIZE, streaks(23, 5, 0.7)),
        'images/sfx/capsule_beam.lbm': font_file.ilbm(SIZE, SIZE, beam),
        'audio/sfx/capsule_tunnel.wav': hud_cues.wav(hum()),
        'audio/sfx/capsule_tunnel.ini': template(
            ['; The hum of capsule space while the ship rides the tunnel.', '[Class]', 'name=KcLoopSoundNode',
             '[Properties]', 'url=sound:/audio/sfx/capsule_tunnel', 'volume=0.8', 'min_range=200']),
        'forcefeedback/capsule_entry.ini': template(
            ['; A jolt as the ship enters or leaves capsule space.', '[Class]', 'name=KcForceFeedback',
             '[Properties]', 'url=ini:/forcefeedback/capsule_entry', 'infinite=0']),
    }
