"""The effect scenes of the visual-effects manager under resource/sfx/: for each kind a high-detail scene
<base>high_0.lws (and high_1.lws for explosions) and a low-detail <base>low.lws, each a flip-book movie of
the 16-frame blast under resource/images/sfx/explosion00..15 sized to the kind; the point-defence flash
picture resource/images/sfx/lda and two sign pictures sign_on and sign_off.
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
MOVIE = '<node class=qcMovieAvatar url=texture:/images/sfx/explosion frame_count=%d>' % FRAMES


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


def movie_scene(scale):
    """One movie node, scaled to the effect's radius."""
    motion = '(unnamed)\n  9\n  1\n  0 0 0 0 0 0 %g %g %g\n  0 0 0 0 0\nEndBehavior 1\n' % (scale, scale, scale)
    scene = lws_seeds.HEADER + 'AddNullObject ' + MOVIE + '\nShowObject 6 2\nObjectMotion ' + motion + '\n'
    return scene.replace('\n', '\r\n').encode('ascii')


def files():
    """(relative path under resource/, bytes) of every file."""
    made = {'images/sfx/explosion%02d.lbm' % i: font_file.ilbm(SIZE, SIZE, blast(i)) for i in range(FRAMES)}
    made['images/sfx/lda.lbm'] = font_file.ilbm(SIZE, SIZE, glow((120, 200, 255)))
    made['images/sfx/sign_on.lbm'] = font_file.ilbm(SIZE, SIZE, sign(True))
    made['images/sfx/sign_off.lbm'] = font_file.ilbm(SIZE, SIZE, sign(False))
    for base, radius in KINDS:
        made['sfx/%shigh_0.lws' % base] = movie_scene(radius)
        made['sfx/%slow.lws' % base] = movie_scene(radius)
        if base in EXPLOSIONS:
            made['sfx/%shigh_1.lws' % base] = movie_scene(radius * 1.3)
    return made
