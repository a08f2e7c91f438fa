#!/usr/bin/env python3
"""Reads a rectangle of one of the game's 800 x 600 screenshots.

game_shots.py region SHOT X0 Y0 X1 Y1 prints the rectangle's mean colour
("mean R G B", 0..255), how many of its pixels are the front end's orange
("orange N": red high, green between, blue low), how many are lit
("lit N": a channel above 24) and how many bright ("bright N": a channel
above 160) and how many are the flight HUD's green ("hud N": green high, red
about half of it, blue low). X1 and Y1 are exclusive.
"""
import sys

from demo_shots import read_pixels


def region(path, x0, y0, x1, y1):
    rows = read_pixels(path)
    total = [0, 0, 0]
    orange = lit = bright = hud = text = 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            b, g, r = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            total[0] += r
            total[1] += g
            total[2] += b
            orange += r >= 120 and 0.45 * r <= g <= 0.9 * r and b <= 0.35 * r
            lit += max(r, g, b) > 24
            bright += max(r, g, b) > 160
            hud += g >= 150 and 0.3 * g <= r <= 0.7 * g and b <= 0.3 * g
            text += r > 200 and g > 200 and b < 120
    count = max(1, (x1 - x0) * (y1 - y0))
    return 'mean %.1f %.1f %.1f orange %d lit %d bright %d hud %d text %d' % (
        total[0] / count, total[1] / count, total[2] / count, orange, lit, bright, hud, text)


def main():
    if len(sys.argv) == 7 and sys.argv[1] == 'region':
        x0, y0, x1, y1 = (int(word) for word in sys.argv[3:7])
        if 0 <= x0 < x1 <= 800 and 0 <= y0 < y1 <= 600:
            print(region(sys.argv[2], x0, y0, x1, y1))
            return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
