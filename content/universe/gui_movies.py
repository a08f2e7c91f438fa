#!/usr/bin/env python3
"""The front end's movies and their pages, in the movie form make_movie.py
writes.

movies/credits: a small orrery, three worlds circling an orange sun among
fixed stars, played once beside the credits page html/credits/credits.
movies/<head>: the PDA's six talking heads, each a face in its own skin
colour whose mouth opens and closes, with its page html/prison/<head>.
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
    return out
