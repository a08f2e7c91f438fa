"""Painting for the front end's movies: a frame is rows of 8-bit RGB, and a
shape is blended in by how much of each pixel it covers, so that edges are
smooth even at a movie's small size. Lights (glows, beams) add to what is
beneath them instead of covering it.
"""
import math
import random


def clamp(value):
    return 0.0 if value < 0.0 else 1.0 if value > 1.0 else value


def byte(value):
    return 255 if value >= 255 else 0 if value <= 0 else int(value + 0.5)


def scaled(colour, amount):
    return tuple(c * amount for c in colour)


class Frame:
    def __init__(self, width, height, rows=None):
        self.width, self.height = width, height
        self.rows = bytearray(rows) if rows is not None else bytearray(width * height * 3)

    def copy(self):
        return Frame(self.width, self.height, self.rows)

    def paint(self, box, shader, light=False):
        """shader(x, y) at each pixel centre in box gives (colour, cover) or None."""
        rows, width = self.rows, self.width
        x0, x1 = max(0, int(box[0])), min(width, int(math.ceil(box[2])))
        for y in range(max(0, int(box[1])), min(self.height, int(math.ceil(box[3])))):
            for x in range(x0, x1):
                hit = shader(x + 0.5, y + 0.5)
                if hit is None or hit[1] <= 0.0:
                    continue
                colour, cover = hit
                i = (y * width + x) * 3
                r, g, b = rows[i], rows[i + 1], rows[i + 2]
                if light:
                    r, g, b = r + colour[0] * cover, g + colour[1] * cover, b + colour[2] * cover
                else:
                    cover = min(cover, 1.0)
                    r, g, b = r + (colour[0] - r) * cover, g + (colour[1] - g) * cover, b + (colour[2] - b) * cover
                rows[i:i + 3] = bytes((byte(r), byte(g), byte(b)))


def stars(width, height, seed, count):
    """Black space with stars scattered by the seed, the brightest bleeding into their neighbours, and two faint
    clouds of gas."""
    frame = Frame(width, height)
    pick = random.Random(seed)
    for _ in range(2):
        tint = pick.choice(((30, 14, 40), (12, 22, 44), (36, 20, 12)))
        glow(frame, pick.uniform(0, width), pick.uniform(0, height), 1, tint, width * pick.uniform(0.25, 0.45))
    for _ in range(count):
        x, y = pick.randrange(width), pick.randrange(height)
        level = 40 + 215 * pick.random() ** 3
        warmth = pick.uniform(-1, 1)
        colour = (level * (1 + 0.1 * warmth), level * 0.97, level * (1 - 0.12 * warmth))
        frame.paint((x, y, x + 1, y + 1), lambda u, v: (colour, 1.0), light=True)
        if level > 170:
            dim = scaled(colour, 0.3)
            frame.paint((x - 1, y - 1, x + 2, y + 2), lambda u, v: (dim, 1.0) if (u - x - 0.5) * (v - y - 0.5) == 0
                        else None, light=True)
    return frame


def glow(frame, cx, cy, radius, colour, reach):
    """A light's halo, full at radius and fading to nothing at reach."""
    def shader(x, y):
        d = max(math.hypot(x - cx, y - cy), radius)
        return colour, (radius / d) ** 1.5 * clamp(1 - d / reach) if d < reach else 0.0
    frame.paint((cx - reach, cy - reach, cx + reach, cy + reach), shader, light=True)


def ball(frame, cx, cy, radius, colour, toward=(-0.6, -0.5), rim=None, squash=1.0, surface=None, ambient=0.05):
    """A sphere lit from the direction toward (x, y, on the viewer's side), its lit limb brightened by rim, an
    atmosphere's colour; surface(u, v) darkens or lightens its ground, u and v across -1..1."""
    lx, ly = toward
    lz = math.sqrt(max(0.0, 1 - lx * lx - ly * ly))

    def shader(x, y):
        u, v = (x - cx) / radius, (y - cy) / (radius * squash)
        d = math.hypot(u, v)
        cover = clamp((1 - d) * radius * squash + 0.5)
        if cover <= 0.0:
            return None
        nz = math.sqrt(max(0.0, 1 - d * d))
        lit = max(0.0, u * lx + v * ly + nz * lz)
        shade = (ambient + (1 - ambient) * lit) * (surface(u, v) if surface else 1.0)
        tone = [c * shade for c in colour]
        if rim:
            edge = (1 - nz) ** 3 * clamp(u * lx + v * ly + 0.4)
            tone = [t + r * edge for t, r in zip(tone, rim)]
        return tone, cover
    frame.paint((cx - radius - 1, cy - radius * squash - 1, cx + radius + 1, cy + radius * squash + 1), shader)


def ring(frame, cx, cy, radius, colour, squash=1.0, width=1.0):
    """An orbit's thin ellipse."""
    def shader(x, y):
        d = math.hypot(x - cx, (y - cy) / squash)
        return colour, clamp(width / 2 - abs(d - radius) + 0.5) if abs(d - radius) < width + 1 else 0.0
    reach = radius + width + 1
    frame.paint((cx - reach, cy - reach * squash - 1, cx + reach, cy + reach * squash + 1), shader)


def polygon(frame, points, colour, shade=None):
    """A convex polygon; shade(x, y) scales its colour where given."""
    area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1]))
    edges = []
    for a, b in zip(points, points[1:] + points[:1]):
        nx, ny = (b[1] - a[1], a[0] - b[0]) if area < 0 else (a[1] - b[1], b[0] - a[0])
        length = math.hypot(nx, ny) or 1.0
        edges.append((nx / length, ny / length, (nx * a[0] + ny * a[1]) / length))

    def shader(x, y):
        inside = min(nx * x + ny * y - c for nx, ny, c in edges)
        if inside < -0.5:
            return None
        return (scaled(colour, shade(x, y)) if shade else colour), clamp(inside + 0.5)
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    frame.paint((min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1), shader)


def box(frame, x0, y0, x1, y1, colour, shade=None):
    polygon(frame, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, shade)


def beam(frame, ox, oy, angle, spread, length, colour):
    """A searchlight's cone from (ox, oy) along angle (0 is straight up), soft at its sides and far end."""
    dx, dy = math.sin(angle), -math.cos(angle)

    def shader(x, y):
        px, py = x - ox, y - oy
        along = px * dx + py * dy
        if along <= 0.0:
            return None
        across = abs(px * dy - py * dx) / (along * spread + 0.8)
        return colour, clamp(1.4 - across) ** 1.5 * clamp(3 * (1 - along / length))
    ends = [(ox, oy)] + [(ox + length * math.sin(angle + s), oy - length * math.cos(angle + s))
                         for s in (-spread * 1.5, spread * 1.5)]
    xs, ys = [p[0] for p in ends], [p[1] for p in ends]
    frame.paint((min(xs) - 2, min(ys) - 2, max(xs) + 2, max(ys) + 2), shader, light=True)


def placed(points, x, y, scale):
    """Points of a shape drawn around the origin, scaled and moved to (x, y)."""
    return [(x + px * scale, y + py * scale) for px, py in points]
