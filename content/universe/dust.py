"""The space dust the player's view streams past and the nebula clouds: the flake pictures
resource/images/sfx/cornflakes.lbm, a 4 x 4 atlas of sixteen chips of grey and rust debris, with their
coverage resource/images/sfx/cornflake_masks.lbm (red is the alpha), and the cloud layers' wisps
resource/images/sfx/cloud.lbm, pale noise that tiles both ways; the nebula tints it.
"""
import math

import font_file
import scenery

CELL = 32
ATLAS = 4
CLOUD = 128
# The flakes' two colours, 0..255: worn metal and rust.
FLAKE_LIGHT = (200, 196, 186)
FLAKE_DARK = (120, 92, 70)
# Noise cells across the cloud at each octave, and each octave's weight.
CLOUD_OCTAVES = [(4, 0.5), (8, 0.27), (16, 0.15), (32, 0.08)]


def chip(k):
    """The k-th flake's outline: its radius (share of half a cell) round the centre at an angle, a broken
    chip stretched along its own direction."""
    phases = [scenery.noise(k, i, 7) * 2 * math.pi for i in range(4)]
    stretch = 0.25 + 0.2 * scenery.noise(k, 9, 7)

    def radius(angle):
        return (0.66 + stretch * math.cos(2 * (angle - phases[0])) + 0.1 * math.sin(3 * angle + phases[1])
                + 0.06 * math.sin(5 * angle + phases[2]) + 0.04 * math.sin(7 * angle + phases[3]))
    return radius


def coverage(k, x, y):
    """How much of the pixel of the atlas the k-th flake covers, with a soft rim."""
    cx, cy = (x % CELL) - CELL / 2 + 0.5, (y % CELL) - CELL / 2 + 0.5
    d = math.hypot(cx, cy) / (CELL / 2)
    edge = chip(k)(math.atan2(cy, cx))
    return max(0.0, min(1.0, (edge - d) * 10))


def flake_colour(x, y):
    k = (y // CELL) * ATLAS + x // CELL
    t = 0.55 * scenery.noise(k, 0, 3) + 0.45 * scenery.smooth(x, y, 50 + k, 4)
    return scenery.mix(FLAKE_LIGHT, FLAKE_DARK, t)


def flake_mask(x, y):
    k = (y // CELL) * ATLAS + x // CELL
    level = round(255 * coverage(k, x, y))
    return (level, level, level)


def tiled_noise(x, y, cells, seed):
    """Value noise over cells across the cloud, wrapping at its edges."""
    size = CLOUD / cells
    fx, fy = x / size, y / size
    x0, y0 = int(fx), int(fy)
    tx, ty = fx - x0, fy - y0
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

    def at(i, j):
        return scenery.noise(i % cells, j % cells, seed)

    top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx
    bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx
    return top * (1 - ty) + bottom * ty


def cloud(x, y):
    """Wisps with clear gaps between them: the noise above its middle, eased."""
    value = sum(weight * tiled_noise(x, y, cells, 60 + i) for i, (cells, weight) in enumerate(CLOUD_OCTAVES))
    t = max(0.0, min(1.0, (value - 0.38) / 0.42))
    level = t * t * (3 - 2 * t)
    return scenery.mix((0, 0, 0), (235, 240, 255), level)


def files():
    """(relative path under resource/, bytes) of every file."""
    side = CELL * ATLAS
    return {'images/sfx/cornflakes.lbm': font_file.ilbm(side, side, flake_colour),
            'images/sfx/cornflake_masks.lbm': font_file.ilbm(side, side, flake_mask),
            'images/sfx/cloud.lbm': font_file.ilbm(CLOUD, CLOUD, cloud)}
