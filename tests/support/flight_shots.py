#!/usr/bin/env python3
"""Reads a flight's screenshots against the poses its trace package traced, with struct alone (through
the scene demo's reader).

usage: flight_shots.py read SHOT LOG INDEX
       flight_shots.py panel SHOT
       flight_shots.py tunnel SHOT
       flight_shots.py disc SHOT LOG INDEX
       flight_shots.py contrails SHOT EARLIER LOG INDEX

The pose is the first "Flight pose" line of LOG after "Screenshot INDEX
written" (the trace runs in the script engine's turn, before the frame's tick,
so the frame after a shot's traces what the shot shows): the ship's centre and
radius and the camera (eye, target, up, field of view across the width), all
relative to the graphics focus; the director's line of the same frame gives
the camera's number and the fade, the drone's and the waypoint's where they
are. read prints, one per line:
  frame F          the pose's frame
  camera C         the director's camera
  fade F           how far the view was faded out, 0..1
  backdrop R G B   the picture's commonest colour
  ship X Y R       where the ship's bounding sphere projects, in pixels (-1 -1 -1 with the eye
                   inside the sphere, as in the cockpit, where the next three read 0)
  centre 0|1       whether the ship's centre pixel is unlike the backdrop
  cover N          the pixels unlike the backdrop inside that projection, per thousand
  stray N          the pixels of the ship's centre colour near the ship (within twice its radius of
                   the centre; the beacon ahead, textured as the hulls are, lies further out) but
                   outside it
  flame N          the pixels of the engines' flame, a hot yellow (red at least 240, green at least
                   190, blue at most 150) that the nozzles' glow alone rarely reaches, inside the
                   ship's projection
  station N        the pixels of the colour at the start waypoint's projected centre, or, where the
                   centre lies behind the HUD's reticle, just above the reticle on the centre's
                   column (0 when that is off the picture or shows the backdrop)
  ring N           the places on the reticle's ring (a circle of radius 78 about the reticle's
                   middle) in the HUD colour at full strength in its lower left quarter, per thousand (the
                   menu's frame, the ring's dashed upper right quarter turned four ways, is dashed
                   there)
  hollow N         the places in the HUD colour on a circle of radius 45 inside it, where the
                   reticle is clear, per thousand
  readout N D      the pixels of the HUD colour where the speed readout is (right-aligned 100
                   pixels left of the centre, on its row) and a digest of where they are
  title N          the pixels of the HUD colour drawn solid (as the menu's title text, where the
                   reticle is hollow) in the 81 by 25 pixels about the picture's centre
  radar N          the pixels of the HUD colour in the top right square of 144 pixels, the radar's
                   block
  drone X Y        where the drone projects (-1 -1 when it is not in the view's system)
  near 0|1         whether that is within 73 pixels of the picture's centre
  marker N         the pixels of the hostile target's red (blue 0, red at least 16 and above
                   four times green) within 40 pixels of the drone's projection
  stars N          the pixels lifted from the backdrop by the same amount in every channel (within
                   2 of each other), at least 16, as white stars behind a translucent backdrop leave
                   them
and of the target display in the top left corner, its view 150 pixels wide from 16 to 160 down,
and the band right of it where comms writes its lines over the flight:
  model N          the pixels of a hostile target's tint (red at least 200, green under half of it,
                   blue under 32) in the view
  portrait N       the pixels of a light grey (every channel at least 150, within 24 of each other)
                   in the view, as the speaker's portrait shows
  comms N          the pixels of the HUD colour (127 or 128, 255, 0) in the band (x from 160 to 640,
                   y from 24 to 140)
panel reads a HUD panel over the flight: the title bar 16 pixels in from the top, the panel's lines
below it. It prints, one per line:
  backdrop R G B   the picture's commonest colour
  share N          the pixels of that colour, per thousand
  text N           the pixels of the HUD colour drawn solid below the title bar (y from 56, 16
                   pixels in from the other edges)
  amber N          the pixels of the HUD's amber (1, 0.592, 0) as lines and fades leave it
tunnel reads a shot of the capsule-space tunnel. It prints, one per line:
  mean R G B       the picture's mean colour
  warm N           the pixels of a warm colour, orange to yellow (red at least 120, green not above it,
                   blue not above green and at least 40 below red), per thousand of the picture
  bright N         the pixels with red above 200, as the rings and ribbons glow
disc reads a shot of the ship passing through its jump disc, whose flash, white, fills the view
round it, the pose as read reads it, and the ship's heading. It prints, one per line:
  flash N          the pixels of the flash's white (every channel at least 245), per thousand
  nose N           the hull's pixels (neither the flash's white nor the backdrop) within a quarter of
                   the ship's projected radius of where its nose projects (0.8 of its radius ahead of
                   its centre along the heading)
  tail N           the same about its tail, as far behind the centre
contrails reads each contrail traced up to the shot's pose, its last 16 samples where
they lie relative to the pose's graphics focus: of the points a quarter of the way apart along its
segments but the first and the last two (clear of the cues at either end), ahead of the eye and
on the picture, it prints, one line per contrail,
  trail SIM ON OF  the sim's id; of OF points where the EARLIER shot shows the backdrop within 2 of
                   them (open sky then, not under the HUD), those with a pixel within 2 drawn
                   towards the trail's colour from the backdrop (each channel that differs from the
                   backdrop by more than 32 in the colour moved at least 8 its way)
"""
import hashlib
import math
import os
import re
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_shots  # noqa: E402

WIDTH, HEIGHT = demo_shots.WIDTH, demo_shots.HEIGHT
# The reticle's sprite: 170 pixels square, its hot spot 84 in from the top left;
# its ring, of radius 78, is centred one pixel right of and below the hot spot.
RETICLE_REACH = (84, 85)
RING_RADIUS = 78
HOLLOW_RADIUS = 45
TITLE_REACH = (40, 12)
RADAR_SIDE = 144
DISPLAY_VIEW = (0, 16, 150, 160)
COMMS_BAND = (160, 24, 640, 140)
TRAIL_SAMPLES = 16
NEAR_CENTRE = 73
STAR_LIFT = 16
# Pixel centres and rounding at the edge of a projection.
SLACK = 2.0
# How far out, in the ship's radii, a part of it drawn outside its sphere is looked for.
NEAR_SHIP = 2.0
# Where the ship's nose and tail are looked for, in its radii from its centre, and the least channel of
# the jump disc's white flash.
DISC_ENDS = 0.8
FLASH = 245
# The most blue an amber line keeps over a panel, whose own shade holds 10.
AMBER_BLUE = 16
NUMBER = r'(-?[0-9.e+-]+)'


def read_pixels(path):
    """Rows of (red, green, blue), top first."""
    return [[(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(WIDTH)]
            for row in demo_shots.read_pixels(path)]


def frame_of(line):
    return numbers_after(line, 'frame', 1)[0] if line else -1


def trace_of_shot(log, index):
    """The pose, waypoint, director and drone lines of the first frame traced after the screenshot was
    written; None for a kind the frame has no line of."""
    lines = log.splitlines()
    shot = next((i for i, line in enumerate(lines) if 'Screenshot %d written' % index in line), None)
    if shot is None:
        raise ValueError('no screenshot %d in the log' % index)
    pose = next((line for line in lines[shot:] if 'Flight pose' in line), None)
    if pose is None:
        raise ValueError('no pose after screenshot %d' % index)
    frame = ' frame %d ' % frame_of(pose)
    of_frame = {kind: next((line for line in lines[shot:] if kind in line and frame in line), None)
                for kind in ('Flight waypoint', 'Flight director', 'Flight drone')}
    return pose, of_frame['Flight waypoint'], of_frame['Flight director'], of_frame['Flight drone']


def numbers_after(line, word, count):
    match = re.search(word + ' ' + ' '.join([NUMBER] * count), line)
    if not match:
        raise ValueError('no "%s" in: %s' % (word, line))
    return [float(g) for g in match.groups()]


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(a):
    length = math.sqrt(dot(a, a))
    return [x / length for x in a]


class Camera:
    def __init__(self, pose):
        self.eye = numbers_after(pose, 'eye', 3)
        target = numbers_after(pose, 'target', 3)
        up = numbers_after(pose, 'up', 3)
        self.forward = unit(sub(target, self.eye))
        self.right = unit(cross(up, self.forward))
        self.up = cross(self.forward, self.right)
        self.scale = WIDTH / 2 / math.tan(numbers_after(pose, 'fov', 1)[0] / 2)

    def project(self, point, radius=0.0):
        d = sub(point, self.eye)
        z = dot(d, self.forward)
        x = WIDTH / 2 + self.scale * dot(d, self.right) / z
        y = HEIGHT / 2 - self.scale * dot(d, self.up) / z
        # The sphere's silhouette seen from the eye, measured across its centre.
        reach = self.scale * radius / math.sqrt(max(z * z - radius * radius, 1e-9))
        return x, y, reach


def read(shot, log_path, index):
    pixels = read_pixels(shot)
    with open(log_path, encoding='latin-1') as f:
        pose, waypoint, director, drone = trace_of_shot(f.read(), index)
    print('frame %d' % frame_of(pose))
    print('camera %d' % numbers_after(director, 'camera', 1)[0])
    print('fade %g' % numbers_after(director, 'fade', 1)[0])
    backdrop = Counter(p for row in pixels for p in row).most_common(1)[0][0]
    print('backdrop %d %d %d' % backdrop)
    camera = Camera(pose)
    read_ship(pixels, camera, numbers_after(pose, 'ship', 3), numbers_after(pose, 'radius', 1)[0], backdrop)
    print('station %d' % station_pixels(pixels, camera, waypoint, backdrop))
    print('ring %d' % circle_in_hud_colour(pixels, RING_RADIUS, is_full_hud_shade, 180, 270))
    print('hollow %d' % circle_in_hud_colour(pixels, HOLLOW_RADIUS, is_hud_shade))
    print('readout %d %s' % readout(pixels))
    print('title %d' % count_in_box(pixels, is_hud, WIDTH // 2 - TITLE_REACH[0], HEIGHT // 2 - TITLE_REACH[1],
                                    WIDTH // 2 + TITLE_REACH[0] + 1, HEIGHT // 2 + TITLE_REACH[1] + 1))
    print('radar %d' % count_in_box(pixels, is_hud_shade, WIDTH - RADAR_SIDE, 0, WIDTH, RADAR_SIDE))
    read_drone(pixels, camera, drone)
    print('stars %d' % sum(is_star(p, backdrop) for row in pixels for p in row))
    read_target_display(pixels)


def read_ship(pixels, camera, centre, radius, backdrop):
    if dot(sub(centre, camera.eye), camera.forward) <= radius:
        # The eye inside the ship's sphere, as in the cockpit: no projection to measure.
        print('ship -1 -1 -1\ncentre 0\ncover 0\nstray 0\nflame 0')
        return
    x, y, r = camera.project(centre, radius)
    print('ship %.1f %.1f %.1f' % (x, y, r))
    own = pixels[int(y)][int(x)]
    print('centre %d' % (own != backdrop))
    inside = changed = stray = flame = 0
    reach = NEAR_SHIP * r
    for py in range(max(0, int(y - reach)), min(HEIGHT, int(y + reach) + 1)):
        for px in range(max(0, int(x - reach)), min(WIDTH, int(x + reach) + 1)):
            distance = math.hypot(px + 0.5 - x, py + 0.5 - y)
            if distance <= r:
                inside += 1
                changed += pixels[py][px] != backdrop
                flame += is_flame(pixels[py][px])
            elif r + SLACK < distance <= reach and pixels[py][px] == own and own != backdrop:
                stray += 1
    print('cover %d' % (1000 * changed // max(inside, 1)))
    print('stray %d' % stray)
    print('flame %d' % flame)


def station_pixels(pixels, camera, waypoint, backdrop):
    if not waypoint:
        return 0
    x, y, _ = camera.project(numbers_after(waypoint, 'at', 3))
    if not (0 <= x < WIDTH and 0 <= y < HEIGHT):
        return 0
    left, top = WIDTH // 2 - RETICLE_REACH[0], HEIGHT // 2 - RETICLE_REACH[0]
    right, bottom = WIDTH // 2 + RETICLE_REACH[1], HEIGHT // 2 + RETICLE_REACH[1]
    if left <= x <= right and top <= y <= bottom:
        y = top - 1
    colour = pixels[int(y)][int(x)]
    if colour == backdrop:
        return 0
    return sum(row.count(colour) for row in pixels)


def circle_in_hud_colour(pixels, radius, test, first=0, last=360):
    """Per thousand of the places one degree apart on an arc (degrees anticlockwise from the right) of a
    circle about the reticle's middle that pass the test there or a pixel further in or out."""
    cx, cy = WIDTH // 2 + 1, HEIGHT // 2 + 1
    lit = 0
    for degree in range(first, last):
        a = math.radians(degree + 0.5)
        lit += any(test(pixels[int(round(cy - r * math.sin(a)))][int(round(cx + r * math.cos(a)))])
                   for r in (radius - 1, radius, radius + 1))
    return 1000 * lit // (last - first)


def readout(pixels):
    """The HUD colour's pixels in the speed readout's box, and a digest of their places."""
    cx, cy = WIDTH // 2, HEIGHT // 2
    places = [(x, y) for y in range(cy - 10, cy + 11) for x in range(cx - 170, cx - 99)
              if is_hud_shade(pixels[y][x])]
    return len(places), hashlib.sha1(repr(places).encode()).hexdigest()[:12]


def count_in_box(pixels, test, left, top, right, bottom):
    return sum(test(pixels[y][x]) for y in range(top, bottom) for x in range(left, right))


def read_drone(pixels, camera, drone):
    if not drone:
        print('drone -1 -1')
        print('near 0')
        print('marker -1')
        return
    x, y, _ = camera.project(numbers_after(drone, 'at', 3))
    print('drone %.1f %.1f' % (x, y))
    print('near %d' % (math.hypot(x - WIDTH // 2, y - HEIGHT // 2) <= NEAR_CENTRE))
    marker = 0
    for py in range(max(0, int(y) - 40), min(HEIGHT, int(y) + 41)):
        for px in range(max(0, int(x) - 40), min(WIDTH, int(x) + 41)):
            if math.hypot(px - x, py - y) <= 40:
                marker += is_hostile_red(pixels[py][px])
    print('marker %d' % marker)


def is_star(colour, backdrop):
    lift = [c - b for c, b in zip(colour, backdrop)]
    return min(lift) >= STAR_LIFT and max(lift) - min(lift) <= 2


def is_hud_shade(colour):
    """The HUD colour (0.5, 1, 0) as the sprites' shades and the text's blending leave it."""
    r, g, b = colour
    return b <= 8 and g >= 96 and g > 1.3 * r


def is_full_hud_shade(colour):
    """The HUD colour as a sprite drawn at full strength leaves it (the menu's frame is drawn at half)."""
    return is_hud_shade(colour) and colour[1] >= 200


def is_hostile_red(colour):
    r, g, b = colour
    return b == 0 and r >= 16 and r > 4 * g


def is_hud(colour):
    return colour[0] in (127, 128) and colour[1] == 255 and colour[2] == 0


def panel(shot):
    pixels = read_pixels(shot)
    colours = Counter(p for row in pixels for p in row)
    backdrop, count = colours.most_common(1)[0]
    print('backdrop %d %d %d' % backdrop)
    print('share %d' % (1000 * count // (WIDTH * HEIGHT)))
    print('text %d' % count_in_box(pixels, is_hud, 16, 56, WIDTH - 16, HEIGHT - 16))
    print('amber %d' % count_in_box(pixels, is_amber, 0, 0, WIDTH, HEIGHT))


def tunnel(shot):
    pixels = [p for row in read_pixels(shot) for p in row]
    mean = [sum(p[c] for p in pixels) / len(pixels) for c in range(3)]
    print('mean %.1f %.1f %.1f' % tuple(mean))
    print('warm %d' % (1000 * sum(r >= 120 and r >= g >= b and r >= b + 40 for r, g, b in pixels) // len(pixels)))
    print('bright %d' % sum(p[0] > 200 for p in pixels))


def disc(shot, log_path, index):
    pixels = read_pixels(shot)
    with open(log_path, encoding='latin-1') as f:
        pose = trace_of_shot(f.read(), index)[0]
    print('flash %d' % (1000 * sum(is_flash(p) for row in pixels for p in row) // (WIDTH * HEIGHT)))
    backdrop = Counter(p for row in pixels for p in row).most_common(1)[0][0]
    camera = Camera(pose)
    centre, radius = numbers_after(pose, 'ship', 3), numbers_after(pose, 'radius', 1)[0]
    heading = numbers_after(pose, 'heading', 3)
    reach = camera.project(centre, radius)[2] / 4
    for name, side in (('nose', 1), ('tail', -1)):
        x, y, _ = camera.project([c + side * DISC_ENDS * radius * h for c, h in zip(centre, heading)])
        hull = sum(not is_flash(pixels[py][px]) and pixels[py][px] != backdrop
                   for py in range(max(0, int(y - reach)), min(HEIGHT, int(y + reach) + 1))
                   for px in range(max(0, int(x - reach)), min(WIDTH, int(x + reach) + 1))
                   if math.hypot(px + 0.5 - x, py + 0.5 - y) <= reach)
        print('%s %d' % (name, hull))


def is_flash(colour):
    return min(colour) >= FLASH


def read_target_display(pixels):
    print('model %d' % count_in_box(pixels, is_hostile_tint, *DISPLAY_VIEW))
    print('portrait %d' % count_in_box(pixels, is_light_grey, *DISPLAY_VIEW))
    print('comms %d' % count_in_box(pixels, is_hud, *COMMS_BAND))


def contrails(shot, earlier, log_path, index):
    pixels, before = read_pixels(shot), read_pixels(earlier)
    backdrop = Counter(p for row in pixels for p in row).most_common(1)[0][0]
    with open(log_path, encoding='latin-1') as f:
        log = f.read()
    pose = trace_of_shot(log, index)[0]
    camera = Camera(pose)
    focus = sub(numbers_after(pose, 'at', 3), numbers_after(pose, 'ship', 3))
    trails = {}
    for line in log.splitlines():
        if 'Flight contrail frame' in line and frame_of(line) <= frame_of(pose):
            sim = int(numbers_after(line, 'sim', 1)[0])
            trail = trails.setdefault(sim, [])
            trail.append((sub(numbers_after(line, 'sample', 3), focus), numbers_after(line, 'colour', 3)))
            del trail[:-TRAIL_SAMPLES]
    for sim, trail in sorted(trails.items()):
        colour = [255 * c for c in trail[-1][1]]
        on = of = 0
        for (start, _), (end, _) in zip(trail[1:-2], trail[2:-1]):
            for t in (0.125, 0.375, 0.625, 0.875):
                point = [a + t * (b - a) for a, b in zip(start, end)]
                if dot(sub(point, camera.eye), camera.forward) <= 1:
                    continue
                x, y, _ = camera.project(point)
                if not (2 <= x < WIDTH - 2 and 2 <= y < HEIGHT - 2):
                    continue
                box = [(px, py) for py in range(int(y) - 2, int(y) + 3) for px in range(int(x) - 2, int(x) + 3)]
                if any(before[py][px] != backdrop for px, py in box):
                    continue
                of += 1
                on += any(towards(pixels[py][px], backdrop, colour) for px, py in box)
        print('trail %d %d %d' % (sim, on, of))


def towards(pixel, backdrop, colour):
    moved = [(c - b, p - b) for p, b, c in zip(pixel, backdrop, colour) if abs(c - b) > 32]
    return bool(moved) and all(d * m > 0 and abs(m) >= 8 for d, m in moved)


def is_flame(colour):
    r, g, b = colour
    return r >= 240 and g >= 190 and b <= 150


def is_amber(colour):
    r, g, b = colour
    return r >= 120 and 0.5 * r <= g <= 0.85 * r and b <= AMBER_BLUE


def is_hostile_tint(colour):
    r, g, b = colour
    return r >= 200 and 2 * g < r and b < 32


def is_light_grey(colour):
    return min(colour) >= 150 and max(colour) - min(colour) <= 24


def main():
    if len(sys.argv) == 5 and sys.argv[1] == 'read':
        read(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) == 3 and sys.argv[1] == 'panel':
        panel(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'tunnel':
        tunnel(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == 'disc':
        disc(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) == 6 and sys.argv[1] == 'contrails':
        contrails(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
