#!/usr/bin/env python3
"""The front end's pointer and the loading screen's music.

pre_alpha_cursor: a 32-pixel arrow, grey on black, its tip at (4, 4), where
the mouse puts the pointer's hot spot; the mouse draws it additively in
amber. loading: an eight-second pad of A minor that the loading screen
loops; every tone and its slow swell complete whole cycles in the loop, so
it joins without a click.
"""
import math

import font_file
import hud_cues

SIDE = 32
TIP = 4
# Texels a cell of the arrow's pattern takes each way.
SCALE = 2
# Tones of whole cycles in the loop: A2, E3, A3 and C4, to an eighth of a hertz.
LOOP_SECONDS = 8
CHORD = ((110.0, 0.35), (164.875, 0.25), (220.0, 0.2), (261.625, 0.15))
SWELLS = 2
VOLUME = 0.3

# The arrow from its tip down: '#' its edge, '+' its fill.
ARROW = ('#', '##', '#+#', '#++#', '#+++#', '#++++#', '#+++++#', '#++++++#', '#+++####', '#++#+#', '#+#.#+#',
         '##..#+#', '#....#+#', '.....###')
SHADES = {'#': 255, '+': 120}


def pointer(x, y):
    """The arrow pointing up and left from its tip."""
    row, column = (y - TIP) // SCALE, (x - TIP) // SCALE
    inside = 0 <= row < len(ARROW) and 0 <= column < len(ARROW[row])
    grey = SHADES.get(ARROW[row][column], 0) if inside else 0
    return (grey, grey, grey)


def loading_music():
    count = hud_cues.RATE * LOOP_SECONDS
    out = []
    for i in range(count):
        t = i / hud_cues.RATE
        swell = 0.75 + 0.25 * math.sin(2 * math.pi * SWELLS * i / count)
        value = sum(weight * math.sin(2 * math.pi * frequency * t) for frequency, weight in CHORD)
        out.append(int(32767 * VOLUME * swell * value))
    return out


def files():
    """{relative path under resource/: bytes} of the pointer's picture and the loading music."""
    return {
        'images/cursors/pre_alpha_cursor.lbm': font_file.ilbm(SIDE, SIDE, pointer),
        'audio/music/loading.wav': hud_cues.wav(loading_music()),
    }
