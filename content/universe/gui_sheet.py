#!/usr/bin/env python3
"""The GUI sheet and the icons' alpha map, in the game's orange.

images/gui/gui.lbm holds every element the window kit, the options rows,
the loadout, the inventory and the shady bar's base button cut from it,
each in its texel rectangle (left, top, right, bottom, right and bottom
exclusive). The sheet is drawn additively, so black is clear and every
stroke is light. Frame pieces share one profile across the frame's
thickness, so corners, edges, junctions and the divider meet line for line.

images/gui/gui_alphamaps.lbm holds the 16 x 16 icon cells at the corners
the customisable avatar reads; its white is both colour and alpha, and the
cell at (0, 0) and the sheet's last rows stay clear, since an unset icon slot
samples there.
"""
import font_file

SHEET_WIDTH, SHEET_HEIGHT = 128, 128
ALPHA_SIZE = 64

BLACK = (0, 0, 0)
BRIGHT = (255, 219, 71)
ORANGE = (255, 191, 0)
DIM = (153, 115, 0)
DARK = (46, 34, 0)

# Across a frame edge from its outer side inwards: a bright line with a dim
# inner side, and the rest clear, since text may run across a frame's inner
# part (the base button's label crosses its box's top edge).
FRAME = [BRIGHT, DIM, BLACK, BLACK, BLACK, BLACK, BLACK]
# Across the splitter's divider, top to bottom.
DIVIDER = [BLACK, DIM, ORANGE, BRIGHT, ORANGE, DIM, BLACK]
STATES = (DIM, ORANGE, BRIGHT)


def brighter(a, b):
    return tuple(max(x, y) for x, y in zip(a, b))


def scaled(colour, f):
    return tuple(min(255, int(c * f)) for c in colour)


def corner(x, y):
    """The frame's top-left corner, chamfered: the profile by distance from the outer edge."""
    d = min(x, y, x + y - 2)
    return FRAME[d] if d >= 0 else BLACK


def straight(x, y):
    """A right-hand edge's cross-section: outer side on the right."""
    return FRAME[6 - x]


def t_piece(x, y):
    """Where the divider meets the right-hand edge."""
    frame = FRAME[6 - x]
    return frame if 6 - x < 2 else brighter(frame, DIVIDER[y])


def crossbar(x, y):
    return DIVIDER[y]


def fancy_end(x, y):
    """The top end of the fancy scroll bar: a capped rail pair round an arrow pointing up."""
    if y < 2:
        return BRIGHT if 1 <= x <= 11 else BLACK
    if x in (1, 11):
        return DIM
    if 5 <= y <= 15 and abs(x - 6) * 2 <= y - 5:
        return ORANGE if y < 15 else BRIGHT
    return BLACK


def fancy_body(x, y):
    return DIM if x in (1, 11) else BLACK


def fancy_bubble(x, y):
    return DIM if x in (1, 11) else ORANGE if 3 <= x <= 9 else BLACK


def scrollbar_end(colour):
    """A boxed arrow pointing up, 12 x 16."""
    def pixel(x, y):
        if x in (0, 11) or y in (0, 15):
            return colour
        if 4 <= y <= 11 and abs(2 * x - 11) <= 2 * (y - 4) + 1:
            return colour
        return BLACK
    return pixel


def scrollbar_body(colour):
    return lambda x, y: colour if x in (0, 11) else DARK


def scrollbar_bubble(colour):
    return lambda x, y: colour if x in (0, 11) or 2 <= x <= 9 else BLACK


def box_end(x, y):
    """The left end of the options' choice box: a chamfered bracket, 7 x 20."""
    d = min(x, y, 19 - y, x + y - 3, x + 19 - y - 3)
    return ORANGE if d == 0 else DIM if d == 2 and 1 <= y <= 18 else BLACK


def box_middle(x, y):
    return ORANGE if y in (0, 19) else DIM if y in (2, 17) else BLACK


def bar_end(x, y):
    """The left end of the check box's tick and the slider's thumb: a filled bar with a pointed end, 5 x 20."""
    return BRIGHT if 6 <= y <= 13 and abs(2 * y - 19) <= 2 * x + 1 + 4 else BLACK


def bar_middle(x, y):
    return BRIGHT if 6 <= y <= 13 else BLACK


def button(colour):
    """A button face, 1 texel wide and 16 high: lit along the top, shaded towards the bottom."""
    return lambda x, y: scaled(colour, 1.15 - 0.03 * y) if 1 <= y <= 14 else scaled(colour, 0.5)


def crumb_left(x, y):
    """A breadcrumb strip's left piece, 18 x 13: a chevron before the title."""
    if y in (0, 12):
        return ORANGE
    if 4 <= x <= 9 and abs(y - 6) == 9 - x:
        return BRIGHT
    return BLACK


def crumb_middle(x, y):
    return ORANGE if y in (0, 12) else BLACK


def mirrored(pixel, width):
    return lambda x, y: pixel(width - 1 - x, y)


def base_flag(x, y):
    """The player base's button, 9 x 9: a flag on a pole at its right, where the leader to the label starts.

    Its lower six rows are the clear top of the check box's bar pieces, so
    there only the pole, in the column between the bar's pieces, is drawn."""
    if x == 8:
        return BRIGHT
    return ORANGE if y < 3 and x >= 2 else BLACK


# Each element: (left, top, right, bottom) and its pixel function of the
# element's own coordinates.
ELEMENTS = [
    ((0, 0, 13, 23), fancy_end),
    ((0, 24, 13, 25), fancy_bubble),
    ((0, 26, 13, 27), fancy_body),
    ((0, 28, 7, 35), corner),
    ((8, 28, 15, 29), straight),
    ((14, 0, 21, 7), t_piece),
    ((14, 8, 15, 15), crossbar),
    ((92, 13, 99, 33), box_end),
    ((100, 13, 101, 33), box_middle),
    ((102, 13, 109, 33), mirrored(box_end, 7)),
    ((110, 13, 115, 33), bar_end),
    ((116, 13, 117, 33), bar_middle),
    ((118, 13, 123, 33), mirrored(bar_end, 5)),
    ((24, 69, 42, 82), crumb_left),
    ((43, 69, 44, 82), crumb_middle),
]
for i, colour in enumerate(STATES):
    x = 53 + 13 * i
    ELEMENTS += [((x, 17, x + 12, 33), scrollbar_end(colour)), ((x, 15, x + 12, 16), scrollbar_body(colour)),
                 ((x, 13, x + 12, 14), scrollbar_bubble(colour)),
                 # The button faces fill 8 columns each, so that any column of the cell reads alike.
                 ((8 * i, 69, 8 * i + 8, 85), button(colour))]
# Last, over the clear top of the bar pieces it shares texels with.
ELEMENTS.append(((109, 10, 118, 19), base_flag))


def sheet():
    picture = [[BLACK] * SHEET_WIDTH for _ in range(SHEET_HEIGHT)]
    for (left, top, right, bottom), pixel in ELEMENTS:
        for y in range(top, bottom):
            for x in range(left, right):
                picture[y][x] = pixel(x - left, y - top)
    return lambda x, y: picture[y][x]


def icon(kind):
    """The shape of one 16 x 16 icon cell, true where it is drawn."""
    def inside(x, y):
        square = 2 <= x <= 13 and 2 <= y <= 13
        edge = square and (x in (2, 13) or y in (2, 13))
        diamond = abs(x - 7.5) + abs(y - 7.5) <= 6.5
        if kind == 'tick':
            return abs(y - (15 - x) * 0.9 + 1) <= 1.2 and x >= 5 or abs(y - x - 3) <= 1.2 and 2 <= x <= 6
        if kind == 'full':
            return square
        if kind == 'empty':
            return edge
        if kind == 'fitted':
            return diamond
        if kind == 'unfitted':
            return diamond and abs(x - 7.5) + abs(y - 7.5) >= 4.5
        return False
    return inside


# The icon cells by their top-left texel: chosen, occupied, empty, fitted and not fitted.
ICONS = {(0, 17): 'tick', (17, 17): 'full', (17, 0): 'empty', (34, 17): 'fitted', (34, 0): 'unfitted'}


def alpha_map():
    picture = [[BLACK] * ALPHA_SIZE for _ in range(ALPHA_SIZE)]
    for (left, top), kind in ICONS.items():
        inside = icon(kind)
        for y in range(16):
            for x in range(16):
                if inside(x, y):
                    picture[top + y][left + x] = (255, 255, 255)
    return lambda x, y: picture[y][x]


def textures():
    """Relative path and bytes of the GUI sheet and the icons' alpha map."""
    return {
        'images/gui/gui.lbm': font_file.ilbm(SHEET_WIDTH, SHEET_HEIGHT, sheet()),
        'images/gui/gui_alphamaps.lbm': font_file.ilbm(ALPHA_SIZE, ALPHA_SIZE, alpha_map()),
    }
