#!/usr/bin/env python3
"""The front end's movies and their pages, in the movie form make_movie.py
writes.

movies/credits: a small orrery, three worlds circling an orange sun among
fixed stars, played once beside the credits page html/credits/credits.
movies/<head>: the PDA's six talking heads, each a face in its own skin
colour whose mouth opens and closes, with its page html/prison/<head>.
movies/logo: the game's start-up movie, rings of an orrery opening around
its sun. movies/prelude, PBDiscovery, PB_Beauty, midtro and outro: the
story's movies the player earns by seeing them (a pod adrift, the base
found in a searchlight, the base's windows lighting, cell bars parting, a
sun setting behind a world).
"""
import math

import make_movie

RATE = 10
CREDITS_SIZE = 160
CREDITS_FRAMES = 40
HEAD_SIZE = 128
HEAD_FRAMES = 16
# Each head's skin (0..255) and what it says on its page.
HEADS = {
    'odrik': ((170, 130, 100), 'Odrik keeps the cell keys and counts every ration twice.'),
    'obryn': ((200, 160, 120), 'Bryn has seen three wars from this side of the bars.'),
    'ybryn': ((220, 180, 140), 'Young Bryn still believes the navy will come back for him.'),
    'rusk': ((120, 90, 70), 'Rusk trades in rumours: one for a meal, two for a blanket.'),
    'ysolde': ((230, 190, 160), 'Ysolde drew the star charts the warden burnt.'),
    'harrow': ((180, 180, 190), 'Harrow says nothing, and watches the door.'),
}
CREDITS = [('Engine', 'tarn'), ('Game', 'orrery2'), ('Map packer', 'chartpress'),
           ('Scripts', 'Quill'), ('Pictures, sounds and movies', 'made by the project\'s generators'),
           ('Thanks', 'everyone who flew the sample universe')]


def orrery(width, height, k):
    """Frame k of the credits movie."""
    rows = bytearray(width * height * 3)
    centre = width / 2.0
    bodies = [(0.0, 0.0, 14, (255, 190, 40))]
    for orbit, speed, radius, colour in ((28, 0.30, 4, (120, 160, 255)), (46, 0.18, 6, (200, 120, 80)),
                                         (66, 0.11, 5, (140, 220, 160))):
        angle = k * speed + orbit
        bodies.append((orbit * math.cos(angle), orbit * math.sin(angle), radius, colour))
    for y in range(height):
        for x in range(width):
            dx, dy = x - centre, y - centre
            colour = (255, 255, 255) if (x * 73 + y * 151) % 997 == 0 else (0, 0, 0)
            ring = math.hypot(dx, dy)
            if any(abs(ring - orbit) < 0.5 for orbit in (28, 46, 66)):
                colour = (40, 40, 60)
            for bx, by, radius, body in bodies:
                if (dx - bx) ** 2 + (dy - by) ** 2 <= radius * radius:
                    colour = body
            i = (y * width + x) * 3
            rows[i:i + 3] = bytes(colour)
    return rows


def head(skin):
    """The frames of a face whose mouth opens and shuts."""
    dark = tuple(c // 3 for c in skin)

    def frame(width, height, k):
        rows = bytearray(width * height * 3)
        opening = abs(k % 8 - 4) * 1.5
        for y in range(height):
            for x in range(width):
                u, v = (x - width / 2.0) / (width * 0.32), (y - height / 2.0) / (height * 0.42)
                colour = (20, 24, 32)
                if u * u + v * v <= 1.0:
                    colour = skin
                    eye = min(math.hypot(x - width * 0.38, y - height * 0.42), math.hypot(x - width * 0.62, y - height * 0.42))
                    if eye < width * 0.05:
                        colour = (250, 250, 250) if eye > width * 0.02 else (30, 30, 30)
                    if abs(x - width / 2.0) < width * 0.12 and abs(y - height * 0.7) < 1.0 + opening:
                        colour = dark
                i = (y * width + x) * 3
                rows[i:i + 3] = bytes(colour)
        return rows

    return frame


STORY_SIZE = (128, 96)
STORY_FRAMES = 20


def starfield(width, height):
    rows = bytearray(width * height * 3)
    for y in range(height):
        for x in range(width):
            if (x * 73 + y * 151) % 211 == 0:
                i = (y * width + x) * 3
                rows[i:i + 3] = b'\xd0\xd0\xe0'
    return rows


def disc(rows, width, height, cx, cy, radius, colour, squash=1.0):
    """Paints a filled ellipse radius wide and radius * squash high."""
    for y in range(max(0, int(cy - radius * squash) - 1), min(height, int(cy + radius * squash) + 2)):
        for x in range(max(0, int(cx - radius) - 1), min(width, int(cx + radius) + 2)):
            if ((x - cx) / radius) ** 2 + ((y - cy) / (radius * squash)) ** 2 <= 1.0:
                i = (y * width + x) * 3
                rows[i:i + 3] = bytes(colour)


def box(rows, width, height, x0, y0, x1, y1, colour):
    for y in range(max(0, int(y0)), min(height, int(y1))):
        for x in range(max(0, int(x0)), min(width, int(x1))):
            i = (y * width + x) * 3
            rows[i:i + 3] = bytes(colour)


def logo(width, height, k):
    rows = starfield(width, height)
    for n, colour in enumerate(((120, 160, 255), (200, 120, 80), (140, 220, 160))):
        radius = min(k * 1.5, 14 + n * 12)
        for step in range(96):
            angle = step * math.pi / 48
            box(rows, width, height, width / 2 + radius * math.cos(angle), height / 2 + radius * math.sin(angle),
                width / 2 + radius * math.cos(angle) + 1, height / 2 + radius * math.sin(angle) + 1, (60, 60, 80))
        angle = k * (0.3 - n * 0.08) + n * 2
        disc(rows, width, height, width / 2 + radius * math.cos(angle), height / 2 + radius * math.sin(angle), 3,
             colour)
    disc(rows, width, height, width / 2, height / 2, 8, (255, 190, 40))
    return rows


def prelude(width, height, k):
    rows = starfield(width, height)
    x = 10 + k * 3.5
    disc(rows, width, height, x, height / 2, 12, (150, 150, 160), 0.5)
    if k % 4 < 2:
        disc(rows, width, height, x + 8, height / 2 - 2, 2, (255, 60, 40))
    return rows


def discovery(width, height, k):
    rows = starfield(width, height)
    disc(rows, width, height, width / 2, height * 0.75, 50, (70, 60, 55), 0.45)
    box(rows, width, height, 50, 52, 78, 64, (40, 40, 48))
    beam = -0.8 + k * 0.08
    for r in range(8, 90):
        disc(rows, width, height, 64 + r * math.sin(beam), 58 - r * math.cos(beam), 1 + r * 0.06, (230, 230, 180))
    return rows


def beauty(width, height, k):
    rows = starfield(width, height)
    box(rows, width, height, 24, 30, 104, 70, (45, 48, 60))
    for n in range(12):
        lit = n < k * 12 // STORY_FRAMES + 1
        x, y = 30 + (n % 6) * 12, 38 + (n // 6) * 16
        box(rows, width, height, x, y, x + 7, y + 8, (250, 200, 90) if lit else (20, 20, 26))
    return rows


def midtro(width, height, k):
    rows = starfield(width, height)
    gap = k * 2.5
    for n in range(5):
        x = 12 + n * 12
        box(rows, width, height, x - gap, 0, x - gap + 5, height, (110, 110, 120))
        box(rows, width, height, width - x + gap - 5, 0, width - x + gap, height, (110, 110, 120))
    return rows


def outro(width, height, k):
    rows = starfield(width, height)
    disc(rows, width, height, width / 2, height * 0.3 + k * 2.2, 14, (255, 170, 50))
    disc(rows, width, height, width / 2, height * 1.6, 110, (30, 60, 90), 0.8)
    return rows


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
    for name, (skin, words) in HEADS.items():
        out['movies/%s.bik' % name] = make_movie.movie(HEAD_SIZE, HEAD_SIZE, HEAD_FRAMES, RATE, 1, 0, 0, 'diff',
                                                       frame_picture=head(skin))
        out['html/prison/%s.html' % name] = page(name.capitalize(), [words])
    for name, frame in STORY.items():
        out['movies/%s.bik' % name] = make_movie.movie(STORY_SIZE[0], STORY_SIZE[1], STORY_FRAMES, RATE, 1, 0, 0,
                                                       'diff', frame_picture=frame)
    return out
