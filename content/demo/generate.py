#!/usr/bin/env python3
"""Writes the content the scene demo runs on.

usage: generate.py FOLDER

FOLDER receives "tarn.ini", the input schemes and their titles, the fonts the
demo's screens ask for, the backdrop and watermark pictures, the demo scene with
its model and textures, and "headless.events", the event script of a headless
run. The file formats come from the project's fixture writers; the glyphs are
X's misc-fixed bitmap fonts, drawn by x_font.py.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path[:0] = [os.path.join(ROOT, 'tests', 'support'), os.path.join(ROOT, 'fuzz')]

import font_file  # noqa: E402
import lws_seeds  # noqa: E402
import make_tmo  # noqa: E402
import x_font  # noqa: E402

# The scene the demo shows, relative to the folder, and the model its object
# names (the avatar loader looks for models beside the scene).
SCENE = 'scenes/demo'
MODEL = 'scenes/hub.tmo'

# Colours are multiples of 8, so that a 16-bit texture keeps them exactly.
BACKDROP = (24, 40, 72)
LOGOS = {'vor': (48, 40, 16), 'sigil2': (96, 32, 32), 'qs': (16, 56, 24)}

# The model: an opaque textured cube round the origin and a translucent
# textured mast through it along y. Half extents (x, y, z), texture, opacity.
SURFACES = [((4, 4, 4), 'Hull.iff', 1.0), ((1, 18, 1), 'Glass.iff', 0.5)]

# (normal, u axis, v axis) of the six faces of a box.
FACES = [((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
         ((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
         ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1))]


def box(half):
    """Vertices (position, normal, uv) and triangle indices of a box, four vertices a face."""
    vertices, indices = [], []
    for normal, u_axis, v_axis in FACES:
        base = len(vertices)
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            point = [half[i] * (normal[i] + su * u_axis[i] + sv * v_axis[i]) for i in range(3)]
            vertices.append((*point, *normal, (su + 1) / 2, (sv + 1) / 2 * half[1] / 4))
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return vertices, indices


def model_points():
    """Every vertex position of the model."""
    return [v[:3] for half, _, _ in SURFACES for v in box(half)[0]]


def model_radius():
    """The model's radius as the engine takes it: the farthest vertex from the model's origin."""
    return max(math.sqrt(sum(c * c for c in p)) for p in model_points())


def tmo():
    names = [texture for _, texture, _ in SURFACES]
    chunks = [make_tmo.ohdr(names, surfaces=len(SURFACES))]
    for index, (half, _, opacity) in enumerate(SURFACES):
        vertices, indices = box(half)
        layers = ((1, index + 1, 0), (0, 0, 0), (0, 0, 0))
        chunks += [make_tmo.shdr(opacity=opacity, layers=layers, count=len(vertices)), make_tmo.vert(vertices),
                   make_tmo.indx(indices)]
    return make_tmo.form(b'TMO ', chunks)


def scene():
    """A root null with the model and two nulls marking the mast's ends."""
    still = [(0, 0, 0, 0, 0, 0, 0)]
    return (lws_seeds.HEADER + lws_seeds.element('AddNullObject Demo', still)
            + lws_seeds.element('LoadObject Objects\\Hub.lwo', still, parent=1)
            + lws_seeds.element('AddNullObject Top', [(0, 18, 0, 0, 0, 0, 0)], parent=1)
            + lws_seeds.element('AddNullObject Bottom', [(0, -18, 0, 0, 0, 0, 0)], parent=1))


def flat(colour):
    return lambda x, y: colour


def checker(a, b, size):
    return lambda x, y: a if (x // size + y // size) % 2 == 0 else b


# The fonts of the demo, GUI, console and debug screens: file, point size,
# page, and the X font drawn, whose line height (ascent plus descent) is the
# point size, so that lines 10 pixels apart hold the 10-point font.
FONTS = [('ocrb_10pt', 10, 'ocrb_10pt', '6x10'), ('ocrb_8pt', 8, 'ocrb_8pt', '5x8'),
         ('handelgothic bt_8pt', 8, 'handelgothic', '5x8')]
def pictures():
    files = {'images/backdrop.lbm': font_file.ilbm(16, 16, flat(BACKDROP)),
             'scenes/hull.lbm': font_file.ilbm(32, 32, checker((216, 136, 48), (120, 120, 128), 8)),
             'scenes/glass.lbm': font_file.ilbm(16, 16, checker((64, 224, 224), (32, 96, 160), 4))}
    # The mouse pointer's, drawn where the event script puts it.
    files['images/cursors/pre_alpha_cursor.lbm'] = font_file.ilbm(16, 16, flat((248, 248, 248)))
    for name, colour in LOGOS.items():
        files['images/watermark/%s.lbm' % name] = font_file.ilbm(32, 32, flat(colour))
    return files


def crlf(lines):
    """Text as the engine's text reader takes it: every line ends with CR LF."""
    return ''.join(line + '\r\n' for line in lines).encode('latin-1')


CONFIGURATION = [
    '[Debug]', 'trace_to_log = 1', 'trace_level = 5',
    '[KcApp]', 'class_name = KcDemoApp', 'display_name = Scene demo',
    '[KcGame]', 'graphics_device = glint.kcGraphicsDeviceD3D', 'input_device = sdlinput.kcInputDeviceSDL',
    'sound_device = dsaudio.kcSoundDeviceDA', 'movie_device = binkmovie.kcMovieDeviceBink',
    'cdaudio_device = mcicdaudio.kcCDAudioDeviceMCI', 'full_screen = 0',
    '[KcSceneDemoScreen]', 'backdrop = /images/backdrop',
    '[Demo]', 'Scene = ' + SCENE,
]

# Bindings shared by both schemes: the keys the demo's help text names first,
# then the demo's other commands, the GUI focus, pointer, console and debug
# commands, skipping a movie and the screenshot.
KEYS = [
    ('Demo.MouseThrow', 'Mouse , MouseButton1'), ('Demo.MouseDeltaPan', 'Mouse , MouseXAxis'),
    ('Demo.MouseDeltaTilt', 'Mouse , MouseYAxis'), ('Demo.MouseDeltaZoom', 'Mouse , MouseZAxis'),
    ('Demo.Stats', 'Keyboard , F'), ('Demo.Wireframe', 'Keyboard , W'), ('Demo.Next', 'Keyboard , Dot'),
    ('Demo.Previous', 'Keyboard , Comma'), ('Demo.ZoomIn', 'Keyboard , NumPadPlus'),
    ('Demo.ZoomOut', 'Keyboard , NumPadMinus'), ('Demo.MoveLight', 'Keyboard , L'),
    ('Demo.ShowSpecular', 'Keyboard , 1'), ('Demo.ShowBumpMapping', 'Keyboard , 2'),
    ('Demo.ShowLightVector', 'Keyboard , 3'), ('Demo.Quit', 'Keyboard , Q'),
    ('Demo.Help', 'Keyboard , H'), ('Demo.ShowOtherSpecular', 'Keyboard , 4'), ('Demo.ShowBumpMap', 'Keyboard , 5'),
    ('Demo.ShowBumpSpecular', 'Keyboard , 6'), ('Demo.ShowDefault', 'Keyboard , 0'),
    ('Demo.Reset', 'Keyboard , Backspace'), ('Demo.Render', 'Keyboard , R'), ('Demo.Skip', 'Keyboard , S'),
    ('Demo.AutoMode', 'Keyboard , A'), ('Demo.ZoomToFit', 'Keyboard , Z'),
    ('Demo.InternalCamera', 'Keyboard , F1'), ('Demo.TacticalCamera', 'Keyboard , F2'),
    ('Demo.ExternalCamera', 'Keyboard , F3'), ('Demo.DropCamera', 'Keyboard , F4'),
    ('Demo.DevCycleAllCameras', 'Keyboard , F5'),
    ('Demo.MouseRollModifier', 'Mouse , MouseButton2'), ('Demo.MouseZoomModifier', 'Mouse , MouseButton3'),
    ('GUI.ControlFocusLeft', 'Keyboard , Left'), ('GUI.ControlFocusUp', 'Keyboard , Up'),
    ('GUI.ControlFocusRight', 'Keyboard , Right'), ('GUI.ControlFocusDown', 'Keyboard , Down'),
    ('GUI.ControlFocusSelect', 'Keyboard , Return'), ('GUI.ControlFocusCancel', 'Keyboard , Escape'),
    ('PointerX', 'Mouse , MouseAbsXAxis'), ('PointerY', 'Mouse , MouseAbsYAxis'), ('PointerZ', 'Mouse , MouseZAxis'),
    ('PointerButton1', 'Mouse , MouseButton1'), ('PointerButton2', 'Mouse , MouseButton2'),
    ('PointerButton3', 'Mouse , MouseButton3'),
    ('KcConsole.Toggle', 'Keyboard , Backquote'), ('KcConsole.ScrollUp', 'Keyboard , PageUp'),
    ('KcConsole.ScrollDown', 'Keyboard , PageDown'), ('KcConsole.ScrollToEnd', 'Keyboard , End'),
    ('Game.DevToggleStatistics', 'Keyboard , F6'), ('Game.DevToggleProfile', 'Keyboard , F7'),
    ('Game.DevToggleTasks', 'Keyboard , F8'), ('Game.MovieSkip', 'Keyboard , Space'),
    ('kcGraphicsDeviceD3D.TakeScreenShot', 'Keyboard , F12'),
]

# The demo's axes: a joystick's with one, the mouse's without.
AXES = {'default': [('Demo.Pan', 'Joystick1 , JoyXAxis'), ('Demo.Tilt', 'Joystick1 , JoyYAxis'),
                    ('Demo.Roll', 'Joystick1 , JoyRZAxis'), ('Demo.Zoom', 'Joystick1 , JoyZAxis')],
        'keyboard_only': [('Demo.Pan', 'Mouse , MouseXAxis'), ('Demo.Tilt', 'Mouse , MouseYAxis'),
                          ('Demo.Roll', 'Mouse , MouseXAxis , Shift'), ('Demo.Zoom', 'Mouse , MouseZAxis')]}

TITLES = {'default': 'Joystick, mouse and keyboard', 'keyboard_only': 'Mouse and keyboard'}


def scheme(name):
    lines = ['[Properties]', 'name = scheme_' + name]
    for command, binding in KEYS + AXES[name]:
        lines += ['[%s]' % command, binding]
    return crlf(lines)


# Frames of the headless run. A shot of the model; wireframe on, a shot, and off
# again; a second copy, a shot, and back to one; the statistics (F) and the help
# (H) on; a drag with the left button that turns the model and throws it, and a
# shot; then quit. The last shot comes after the quit and is never taken. A
# press is held for one frame.
# The pointer stays inside the top logo's square, where it shows with or
# without a display: first at POINTER, then along the DRAG.
POINTER = (400, 100)
DRAG = [(400 - 8 * step, 100) for step in range(1, 7)]
DRAG_START = 19
KEYS_PRESSED = [(3, 'F12'), (6, 'W'), (9, 'F12'), (12, 'W'), (13, 'Dot'), (16, 'F12'), (17, 'Comma'), (18, 'F'),
                (18, 'H'), (29, 'F12'), (32, 'Q'), (35, 'F12')]


def events():
    timed = [(0, 'mouse-move %d %d' % POINTER), (DRAG_START, 'mouse-down 1')]
    timed += [(DRAG_START + 1 + i, 'mouse-move %d %d' % point) for i, point in enumerate(DRAG)]
    timed += [(DRAG_START + len(DRAG), 'mouse-up 1')]
    for frame, key in KEYS_PRESSED:
        timed += [(frame, 'key-down ' + key), (frame + 1, 'key-up ' + key)]
    lines = ['%d %s' % event for event in sorted(timed, key=lambda event: event[0])]
    return ('\n'.join(lines) + '\n').encode('ascii')


def content():
    files = {'tarn.ini': crlf(CONFIGURATION), 'text/gui.csv': crlf('scheme_%s,%s' % t for t in TITLES.items()),
             'headless.events': events(), SCENE + '.lws': scene().encode('ascii'), MODEL: tmo()}
    files.update(('configs/%s.ini' % name, scheme(name)) for name in TITLES)
    files.update(x_font.font_files(FONTS))
    files.update(pictures())
    return files


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for path, data in content().items():
        target = os.path.join(sys.argv[1], path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
