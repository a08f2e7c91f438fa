"""The front end's movies and their pages, in the movie form make_movie.py
writes.

movies/credits: an orrery, three lit worlds circling a glowing sun among
the stars, played once beside the credits page html/credits/credits.
movies/<head>: the PDA's six talking heads, each the speaker's face (its
portrait's skin, hair and eyes on a shaded head) whose mouth moves with the
words on its page html/prison/<head>. movies/logo: the game's start-up
movie, the orrery's rings opening around its sun. movies/prelude,
PBDiscovery, PB_Beauty, midtro and outro: the story's movies the player
earns by seeing them (a ship flying out of a station's bay over a world,
the rock base found in a searchlight, the base's bay windows lighting in
turn, cell bars parting on the stars, a sun setting behind a world's
glowing limb).
"""
import functools
import math
import random

import make_movie
import movie_paint as paint
import portraits

RATE = 10
CREDITS_SIZE = 240
CREDITS_FRAMES = 40
HEAD_SIZE = 192
HEAD_FRAMES = 16
# Each head's portrait and what it says on its page.
HEADS = {
    'odrik': ('odrik', 'Odrik keeps the cell keys and counts every ration twice.'),
    'obryn': ('bryn', 'Bryn has seen three wars from this side of the bars.'),
    'ybryn': ('young_bryn', 'Young Bryn still believes the navy will come back for him.'),
    'rusk': ('rusk', 'Rusk trades in rumours: one for a meal, two for a blanket.'),
    'ysolde': ('ysolde', 'Ysolde drew the star charts the warden burnt.'),
    'harrow': ('harrow', 'Harrow says nothing, and watches the door.'),
}
CREDITS = [('Engine', 'tarn'), ('Game', 'orrery2'), ('Map packer', 'chartpress'),
           ('Scripts', 'Quill'), ('Pictures, sounds and movies', 'made by the project\'s generators'),
           ('Thanks', 'everyone who flew the sample universe')]
SUN = (255, 190, 40)
# The orrery's worlds: orbit (of the sun's radius), speed, size, colour and the colour of its air.
WORLDS = ((2.0, 0.30, 0.30, (120, 160, 255), (150, 200, 255)), (3.3, 0.18, 0.42, (200, 120, 80), (255, 180, 120)),
          (4.7, 0.11, 0.36, (140, 220, 160), (190, 255, 210)))
ORBIT_TILT = 0.55
STORY_SIZE = (192, 144)
STORY_FRAMES = 20


@functools.lru_cache(maxsize=None)
def space(width, height, seed):
    return paint.stars(width, height, seed, width * height // 90)


def sun(frame, cx, cy, radius):
    """A star's glow with its disc, darker toward its limb, on top."""
    paint.glow(frame, cx, cy, radius, (255, 140, 40), radius * 4)
    paint.ball(frame, cx, cy, radius, SUN, toward=(0.0, 0.0), ambient=0.75)


@functools.lru_cache(maxsize=None)
def orrery_rings(width, height, sun_radius, opened):
    """The stars, the sun's glow and the orbits opened to the fraction opened of their size."""
    frame = space(width, height, 7).copy()
    paint.glow(frame, width / 2.0, height / 2.0, sun_radius, (255, 140, 40), sun_radius * 4)
    for orbit, speed, size, colour, air in WORLDS:
        paint.ring(frame, width / 2.0, height / 2.0, orbit * sun_radius * opened, (50, 55, 80), squash=ORBIT_TILT)
    return frame


def orrery_frame(width, height, k, sun_radius, opened):
    """The orrery at frame k, each world lit by the sun."""
    frame = orrery_rings(width, height, sun_radius, opened).copy()
    cx, cy = width / 2.0, height / 2.0
    paint.ball(frame, cx, cy, sun_radius, SUN, toward=(0.0, 0.0), ambient=0.75)
    for n, (orbit, speed, size, colour, air) in enumerate(WORLDS):
        angle = k * speed + n * 2.1
        dx, dy = math.cos(angle), math.sin(angle)
        radius = max(1.0, size * sun_radius * min(1.0, opened * 1.5))
        paint.ball(frame, cx + orbit * sun_radius * opened * dx, cy + orbit * sun_radius * opened * dy * ORBIT_TILT,
                   radius, colour, toward=(-dx * 0.8, -dy * 0.5), rim=air)
    return frame.rows


def orrery(width, height, k):
    """Frame k of the credits movie."""
    return orrery_frame(width, height, k, width * 0.0875, 1.0)


def logo(width, height, k):
    return orrery_frame(width, height, k, width / 16.0, min(1.0, 0.15 + k / 12.0))


def opening(words, k, frames):
    """How far the mouth opens at frame k for the letter then spoken."""
    letter = words[k * len(words) // frames].lower()
    return 1.0 if letter in 'aeiouy' else 0.45 if letter.isalpha() else 0.05


@functools.lru_cache(maxsize=None)
def still_head(speaker, width, height):
    """The speaker's head and shoulders, lit from the upper left, before a dim wall."""
    texels = portraits.face(speaker)
    skin, hair, style, eyes, collar = portraits.FACES[speaker][:5]
    frame = paint.Frame(width, height)
    frame.paint((0, 0, width, height), lambda x, y: ((28 + 20 * (1 - y / height), 32 + 20 * (1 - y / height),
                                                      46 + 24 * (1 - y / height)), 1.0))
    cx, cy, rx, ry = width * 0.5, height * 0.44, width * 0.27, height * 0.36
    paint.polygon(frame, [(cx - rx * 2.1, height), (cx - rx * 1.5, cy + ry * 1.05), (cx + rx * 1.5, cy + ry * 1.05),
                          (cx + rx * 2.1, height)], collar, shade=lambda x, y: 1.1 - 0.5 * abs(x - cx) / width)
    paint.polygon(frame, [(cx - rx * 0.45, cy + ry * 0.6), (cx + rx * 0.45, cy + ry * 0.6),
                          (cx + rx * 0.5, cy + ry * 1.15), (cx - rx * 0.5, cy + ry * 1.15)], skin,
                  shade=lambda x, y: 0.6 + 0.25 * (cx - x) / rx)
    if style != 'bald':
        paint.ball(frame, cx, cy - ry * 0.2, rx * 1.1, hair, squash=ry / rx * 0.85)

    def texel(u, v):
        tu, tv = (u + 1) * 0.5 * (portraits.SIZE - 1), (v + 1) * 0.5 * (portraits.SIZE - 1) * 0.88
        i, j = min(int(tu), portraits.SIZE - 2), min(int(tv), portraits.SIZE - 2)
        fu, fv = tu - i, tv - j
        top = [a + (b - a) * fu for a, b in zip(texels[j][i], texels[j][i + 1])]
        bottom = [a + (b - a) * fu for a, b in zip(texels[j + 1][i], texels[j + 1][i + 1])]
        return [a + (b - a) * fv for a, b in zip(top, bottom)]

    def shader(x, y):
        u, v = (x - cx) / rx, (y - cy) / ry
        d = math.hypot(u, v)
        if d > 1.0 + 1.0 / rx:
            return None
        nz = math.sqrt(max(0.0, 1 - min(d, 1.0) ** 2))
        lit = 0.45 + 0.7 * max(0.0, -0.45 * u - 0.35 * v + 0.82 * nz)
        return paint.scaled(texel(max(-1.0, min(1.0, u)), max(-1.0, min(1.0, v))), lit), paint.clamp((1 - d) * rx + 0.5)
    frame.paint((cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1), shader)
    return frame


def head(speaker, words):
    """The frames of the speaker's face saying the words."""
    def frame_picture(width, height, k):
        frame = still_head(speaker, width, height).copy()
        cx, cy, half = width * 0.5, height * 0.44 + height * 0.36 * 0.71, width * 0.27 * 0.24
        gap = 0.6 + opening(words, k, HEAD_FRAMES) * height * 0.035
        paint.ball(frame, cx, cy, half * 1.08, (150, 70, 70), squash=(gap + 1.6) / (half * 1.08), ambient=0.6)
        paint.ball(frame, cx, cy, half * 0.92, (50, 18, 22), squash=gap / (half * 0.92), ambient=0.8)
        return frame.rows
    return frame_picture


def ship(frame, x, y, scale, k):
    """The player's ship seen from above, nose to the right: hull, swept wings, canopy and engine glow."""
    def shade(top, bottom):
        return lambda px, py: 1.25 - 0.6 * paint.clamp((py - top) / max(bottom - top, 1.0))
    paint.glow(frame, x - 12 * scale, y, 1.2 * scale, (255, 150, 60), 9 * scale)
    for side in (-1, 1):
        wing = paint.placed([(3, 3 * side), (-7, 11 * side), (-11, 11 * side), (-8, 3 * side)], x, y, scale)
        paint.polygon(frame, wing, (110, 118, 135), shade(y - 11 * scale, y + 11 * scale))
        paint.polygon(frame, paint.placed([(-7.5, 10 * side), (-10.5, 10 * side), (-10, 8 * side), (-7.6, 8 * side)],
                                          x, y, scale), (170, 60, 40))
    hull = paint.placed([(13, 0), (6, -3.2), (-9, -3.6), (-12, -2), (-12, 2), (-9, 3.6), (6, 3.2)], x, y, scale)
    paint.polygon(frame, hull, (175, 180, 195), shade(y - 3.6 * scale, y + 3.6 * scale))
    paint.ball(frame, x + 4 * scale, y - 0.4 * scale, 2.6 * scale, (90, 150, 220), squash=0.55, rim=(120, 180, 255))
    paint.glow(frame, x - 12.5 * scale, y, 0.8 * scale, (160, 200, 255), 4 * scale)
    if k % 4 < 2:
        paint.glow(frame, x - 9 * scale, y + 11 * scale, 0.5, (255, 40, 30), 3 * scale)


@functools.lru_cache(maxsize=None)
def station_backdrop(width, height):
    """A world below right, and the station at the left with its bay open and lit."""
    s = width / 128.0
    frame = space(width, height, 11).copy()
    paint.ball(frame, width * 0.95, height * 1.12, 48 * s, (60, 110, 150), toward=(-0.7, -0.55), rim=(130, 190, 255),
               surface=lambda u, v: 0.85 + 0.15 * math.sin(9 * v + 3 * math.sin(5 * u)))
    paint.polygon(frame, [(-4 * s, 16 * s), (22 * s, 20 * s), (22 * s, 76 * s), (-4 * s, 80 * s)], (120, 125, 140),
                  shade=lambda x, y: 0.55 + 0.6 * paint.clamp(1 - y / height))
    for n in range(6):
        paint.box(frame, 0, (22.5 + 9 * n) * s, 20 * s, (23.1 + 9 * n) * s, (60, 62, 72))
    paint.polygon(frame, [(14 * s, 40 * s), (23 * s, 39 * s), (23 * s, 57 * s), (14 * s, 56 * s)], (255, 214, 130),
                  shade=lambda x, y: 0.6 + 0.4 * abs(y - 48 * s) / (9 * s))
    paint.glow(frame, 22 * s, 48 * s, 4 * s, (120, 90, 40), 16 * s)
    for n in range(5):
        paint.glow(frame, 21 * s, (20 + 14 * n) * s, 0.5, (255, 230, 160), 2.5 * s)
    return frame


def prelude(width, height, k):
    frame = station_backdrop(width, height).copy()
    s = width / 128.0
    ship(frame, (16 + 3 * k) * s, (48 - 0.15 * k) * s, (0.85 + 0.012 * k) * s, k)
    return frame.rows


def crater_field(seed):
    """A rock's face: bumps and craters, darker in their bowls."""
    pick = random.Random(seed)
    craters = [(pick.uniform(-0.8, 0.8), pick.uniform(-0.7, 0.7), pick.uniform(0.06, 0.2)) for _ in range(14)]

    def surface(u, v):
        tone = 0.9 + 0.1 * math.sin(7 * u + 2) * math.sin(5 * v + 1)
        for cu, cv, r in craters:
            d = math.hypot(u - cu, (v - cv) * 0.6) / r
            if d < 1.2:
                tone *= 0.7 + 0.3 * d if d < 1.0 else 1.06
        return tone
    return surface


def over_rock(width, height, seed, place, colour, toward):
    """Stars with a cratered rock in the middle; place is its centre's height, radius (in a frame 128 wide) and
    squash."""
    s = width / 128.0
    frame = space(width, height, seed).copy()
    middle, radius, squash = place
    paint.ball(frame, 64 * s, middle * s, radius * s, colour, toward=toward, squash=squash, surface=crater_field(seed))
    return frame


@functools.lru_cache(maxsize=None)
def rock_base(width, height):
    """The asteroid and the base dug into its face, windows lit and the searchlight's lamp on its roof."""
    s = width / 128.0
    frame = over_rock(width, height, 23, (72, 50, 0.45), (150, 112, 82), (-0.3, -0.5))
    paint.polygon(frame, [(50 * s, 53 * s), (78 * s, 53 * s), (80 * s, 64 * s), (48 * s, 64 * s)], (70, 72, 84),
                  shade=lambda x, y: 1.2 - 0.6 * (y - 53 * s) / (11 * s))
    for n in range(6):
        paint.glow(frame, (52 + 5 * n) * s, 60 * s, 0.6, (255, 200, 110), 2 * s)
    paint.ball(frame, 64 * s, 56 * s, 3 * s, (190, 195, 205), squash=0.8)
    return frame


def discovery(width, height, k):
    s = width / 128.0
    frame = rock_base(width, height).copy()
    paint.beam(frame, 64 * s, 55 * s, -0.8 + k * 0.08, 0.07, 90 * s, (235, 235, 190))
    paint.glow(frame, 64 * s, 55 * s, 1.5 * s, (255, 255, 220), 6 * s)
    return frame.rows


BAY_WINDOWS = 12


@functools.lru_cache(maxsize=None)
def bay_hull(width, height):
    """The base's long bay module over the rock, its window frames dark, panel seams and a hangar mouth below."""
    s = width / 128.0
    frame = over_rock(width, height, 31, (140, 90, 0.6), (110, 85, 65), (-0.2, -0.9))
    hull = [(22, 30), (106, 30), (110, 50), (106, 72), (22, 72), (18, 50)]
    paint.polygon(frame, paint.placed(hull, 0, 0, s), (52, 56, 70),
                  shade=lambda x, y: 1.15 - 0.5 * (y - 30 * s) / (42 * s))
    for n in range(7):
        x = (24 + 12 * n) * s
        paint.box(frame, x + 3.6 * s, 31 * s, x + 4.2 * s, 71 * s, (30, 32, 42))
    paint.box(frame, 44 * s, 64 * s, 84 * s, 72 * s, (20, 22, 30))
    return frame


def beauty(width, height, k):
    s = width / 128.0
    frame = bay_hull(width, height).copy()
    lit = k * BAY_WINDOWS // STORY_FRAMES + 1
    for n in range(BAY_WINDOWS):
        x, y = (30 + (n % 6) * 12) * s, (38 + (n // 6) * 16) * s
        if n < lit:
            paint.box(frame, x, y, x + 7 * s, y + 8 * s, (255, 215, 120),
                      shade=lambda px, py, y=y: 1.0 - 0.25 * (py - y) / (8 * s))
            paint.glow(frame, x + 3.5 * s, y + 4 * s, 3.5 * s, (60, 40, 10), 6 * s)
        else:
            paint.box(frame, x, y, x + 7 * s, y + 8 * s, (18, 20, 28))
    if lit > BAY_WINDOWS // 2:
        paint.box(frame, 44 * s, 64 * s, 84 * s, 72 * s, (150, 120, 70),
                  shade=lambda x, y: 0.4 + 0.6 * (y - 64 * s) / (8 * s))
    return frame.rows


def midtro(width, height, k):
    s = width / 128.0
    frame = space(width, height, 43).copy()
    paint.ball(frame, 96 * s, 30 * s, 14 * s, (190, 120, 80), toward=(-0.7, -0.3), rim=(255, 190, 140))
    gap = k * 2.5 * s
    for n in range(5):
        x = (12 + n * 12) * s
        for left in (x - gap, width - x + gap - 5 * s):
            paint.box(frame, left, 0, left + 5 * s, height, (130, 132, 145), shade=lambda px, py, left=left: 0.3 + 0.9 *
                      math.sin(math.pi * paint.clamp((px - left) / (5 * s))))
    return frame.rows


def outro(width, height, k):
    s = width / 128.0
    frame = space(width, height, 53).copy()
    sun(frame, width / 2.0, (29 + k * 2.2) * s, 14 * s)
    paint.ball(frame, width / 2.0, 150 * s, 110 * s, (30, 60, 90), toward=(0.0, -0.9), squash=0.8,
               rim=(150, 200, 255), ambient=0.02)
    return frame.rows


STORY = {'logo': logo, 'prelude': prelude, 'PBDiscovery': discovery, 'PB_Beauty': beauty, 'midtro': midtro,
         'outro': outro}


def page(title, lines):
    body = ''.join('<p>%s</p>' % line for line in lines)
    return ('<html><head><title>%s</title></head><body><h1>%s</h1>%s</body></html>' % (title, title, body)).encode()


def files():
    """{relative path under resource/: bytes} of the movies and their pages."""
    out = {
        'movies/credits.bik': make_movie.movie(CREDITS_SIZE, CREDITS_SIZE, CREDITS_FRAMES, RATE, 1, 0, 0, 'whole',
                                               frame_picture=orrery),
        'html/credits/credits.html': page('Credits', ['<b>%s</b><br>%s' % role for role in CREDITS]),
    }
    for name, (speaker, words) in HEADS.items():
        out['movies/%s.bik' % name] = make_movie.movie(HEAD_SIZE, HEAD_SIZE, HEAD_FRAMES, RATE, 1, 0, 0, 'diff',
                                                       frame_picture=head(speaker, words))
        out['html/prison/%s.html' % name] = page(name.capitalize(), [words])
    for name, frame in STORY.items():
        out['movies/%s.bik' % name] = make_movie.movie(STORY_SIZE[0], STORY_SIZE[1], STORY_FRAMES, RATE, 1, 0, 0,
                                                       'diff', frame_picture=frame)
    return out
