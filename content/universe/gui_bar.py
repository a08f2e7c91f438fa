#!/usr/bin/env python3
"""The shady bar's pictures and sounds.

bar_detail: a tiling circuit of faint traces and pads that the bar scrolls in
two layers; cursor_glow: a soft round glow the pointer's trail is drawn
with; text_flybys: eight 16-pixel columns of made-up glyphs, 13 pixels a row,
that fall down the bar; expand and contract: a rising and a falling sweep,
the sounds of a bar widening and narrowing; camera_change: a quick dip and
rise, the base's diorama changing. The pictures are grey on black:
the bar draws them additively in its own orange.
"""
import math

import font_file
import hud_cues

DETAIL = 128
GLOW = 32
SHEET = 128
COLUMN = 16
ROW = 13


def hashed(*values):
    """A repeatable pseudo-random 32-bit number from integers."""
    h = 2166136261
    for value in values:
        h = ((h ^ (value & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    return h


def detail(u, v):
    """Traces every 16 pixels, broken by a hash, with a pad where two meet."""
    cell_u, cell_v = u // 16, v // 16
    on_row = v % 16 == 8 and hashed(cell_u, cell_v, 1) % 3 != 0
    on_column = u % 16 == 8 and hashed(cell_u, cell_v, 2) % 3 != 0
    pad = abs(u % 16 - 8) <= 1 and abs(v % 16 - 8) <= 1 and hashed(cell_u, cell_v, 3) % 2 == 0
    grey = 255 if pad else 170 if on_row or on_column else 24
    return (grey, grey, grey)


def glow(u, v):
    """Bright at the centre, gone at the edge."""
    d = math.hypot(u + 0.5 - GLOW / 2, v + 0.5 - GLOW / 2) / (GLOW / 2)
    grey = int(255 * max(0.0, 1.0 - d) ** 2)
    return (grey, grey, grey)


def glyph_bits(column, row):
    """A 5 x 7 glyph of the cell, never empty, drawn from the hash."""
    bits = hashed(column, row, 7) & ((1 << 35) - 1)
    return bits | 1 << (hashed(column, row, 8) % 35)


def flybys(u, v):
    """Each cell a glyph of 2 x 1 pixel dots, centred in its 16 x 13 cell."""
    column, row = u // COLUMN, v // ROW
    x, y = (u % COLUMN - 3) // 2, v % ROW - 3
    if not (0 <= x < 5 and 0 <= y < 7) or v >= SHEET // ROW * ROW:
        return (0, 0, 0)
    lit = glyph_bits(column, row) >> (y * 5 + x) & 1
    grey = 230 if lit else 0
    return (grey, grey, grey)


def sweep(start, end, seconds, volume=0.4):
    """A tone gliding from start to end Hz."""
    count = int(hud_cues.RATE * seconds)
    out, phase = [], 0.0
    for i in range(count):
        frequency = start + (end - start) * i / count
        phase += 2 * math.pi * frequency / hud_cues.RATE
        ramp = min(1.0, i / 64.0, (count - 1 - i) / 64.0)
        out.append(int(32767 * volume * ramp * math.sin(phase)))
    return out


def files():
    """{relative path under resource/: bytes} of the bar's pictures and sounds."""
    return {
        'images/gui/bar_detail.lbm': font_file.ilbm(DETAIL, DETAIL, detail),
        'images/gui/cursor_glow.lbm': font_file.ilbm(GLOW, GLOW, glow),
        'images/gui/text_flybys.lbm': font_file.ilbm(SHEET, SHEET, flybys),
        'audio/gui/expand.wav': hud_cues.wav(sweep(300, 900, 0.18)),
        'audio/gui/contract.wav': hud_cues.wav(sweep(900, 300, 0.18)),
        'audio/gui/camera_change.wav': hud_cues.wav(sweep(1200, 600, 0.06) + sweep(600, 1200, 0.06)),
    }
