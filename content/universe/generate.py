#!/usr/bin/env python3
"""Writes the sample universe the game runs on.

usage: generate.py FOLDER

FOLDER receives every file under data/ (tarn.ini, the input schemes in
configs/, the resources under resource/ and the event script of a headless
run), INI and CSV text with CR LF line ends as the engine's text reader takes
it, an empty saves/ folder, and for every systems/<name>.ini the packed star
system resource/geog/fellmarch/<name>.map with its text table
resource/text/geog/<name>.csv, written by mapwriter.py, and its backdrop
scene resource/geog/fellmarch/<name>.lws: the star and fill lights the star
system takes ("<star>", "<fill>") and a box round the camera in the system's
own colour (<name>_backdrop.tmo beside the scene), so that a picture tells the
systems apart; the developer screens' fonts under resource/fonts/, X's
misc-fixed fonts of their point sizes drawn by x_font.py; and the hull scenes
the player's fighter, the drone and the navy yard show,
resource/sims/<folder>/<name>_hull.lws, flat boxes of their sizes (the flight
harness's settings name them).
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(HERE, 'data')
SYSTEMS = os.path.join(HERE, 'systems')
TEXT = ('.ini', '.csv')

sys.path[:0] = [os.path.join(ROOT, 'tests', 'support'), os.path.join(ROOT, 'fuzz')]

import font_file  # noqa: E402
import lws_seeds  # noqa: E402
import make_tmo  # noqa: E402
import x_font  # noqa: E402

# Each system's backdrop colour (0..1) and the colour of its fill light (0..255).
BACKDROPS = {'kestrel': ((0.35, 0.22, 0.08), (96, 64, 32)), 'lumen': ((0.06, 0.28, 0.30), (32, 96, 104)),
             'morrow': ((0.24, 0.10, 0.32), (80, 40, 112))}
# The developer screens' fonts: file, point size, page and the X font drawn.
FONTS = [('ocrb_8pt', 8, 'ocrb_8pt', '5x8'), ('ocrb_18pt', 18, 'ocrb_18pt', '9x18')]
# The inventory's list rows and superset headers.
FONTS += [('handelgothic bt_8pt', 8, 'handelgothic', '5x8'), ('square721 bdex bt_6pt', 6, 'square721', '4x6')]

# Half the side of the backdrop box: well inside the star systems' far clip.
BACKDROP_HALF = 100000.0
# The hulls the flights show: (folder under resource/sims, name, half extents in metres, colour 0..255). A
# ship's box fills its width, height and length; each glows flat, unlike every backdrop.
HULLS = [('ships', 'player_fighter', (5.0, 2.0, 7.5), (208, 208, 216)),
         ('ships', 'drone', (20.0, 8.0, 25.0), (216, 40, 40)),
         ('stations', 'navy_yard', (150.0, 150.0, 150.0), (160, 176, 200))]


def content():
    """(relative path, bytes) of every file of the universe."""
    for folder, _, names in os.walk(DATA):
        for name in sorted(names):
            path = os.path.join(folder, name)
            with open(path, 'rb') as source:
                data = source.read()
            if name.lower().endswith(TEXT):
                data = data.replace(b'\r\n', b'\n').replace(b'\n', b'\r\n')
            yield os.path.relpath(path, DATA), data


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    target = sys.argv[1]
    os.makedirs(os.path.join(target, 'saves'), exist_ok=True)
    fonts = ((os.path.join('resource', path), data) for path, data in x_font.font_files(FONTS).items())
    for relative, data in list(content()) + list(fonts):
        path = os.path.join(target, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as out:
            out.write(data)
    write_systems(target)
    write_hulls(target)


def write_systems(target):
    maps = os.path.join(target, 'resource', 'geog', 'fellmarch')
    tables = os.path.join(target, 'resource', 'text', 'geog')
    os.makedirs(maps, exist_ok=True)
    os.makedirs(tables, exist_ok=True)
    for name in sorted(os.listdir(SYSTEMS)):
        system, extension = os.path.splitext(name)
        if extension != '.ini':
            continue
        subprocess.run([sys.executable, os.path.join(HERE, 'mapwriter.py'), os.path.join(SYSTEMS, name),
                        os.path.join(maps, system + '.map'), os.path.join(tables, system + '.csv')], check=True)
        backdrop, fill = BACKDROPS[system]
        with open(os.path.join(maps, system + '.lws'), 'w', newline='\r\n') as out:
            out.write(scene(system, fill))
        with open(os.path.join(maps, system + '_backdrop.tmo'), 'wb') as out:
            out.write(backdrop_model(system))
        with open(os.path.join(maps, system + '_backdrop.lbm'), 'wb') as out:
            out.write(backdrop_texture(backdrop))


def write_hulls(target):
    for folder, name, half, colour in HULLS:
        base = os.path.join(target, 'resource', 'sims', folder, name + '_hull')
        with open(base + '.lws', 'w', newline='\r\n') as out:
            out.write(lws_seeds.HEADER + lws_seeds.element('LoadObject Objects\\%s_hull.lwo' % name, lws_seeds.STILL))
        with open(base + '.tmo', 'wb') as out:
            out.write(glowing_model(name + '_hull', *hull_box(half)))
        with open(base + '.lbm', 'wb') as out:
            out.write(flat_texture(colour))


def hull_box(half):
    """A unit cube's faces stretched to the half extents; the normals stay those of the faces."""
    vertices, indices = make_tmo.box_faces(1.0)
    return [(v[0] * half[0], v[1] * half[1], v[2] * half[2], *v[3:]) for v in vertices], indices


def inward_box(half):
    """A cube's faces turned to be seen from inside: normals inwards, triangles reversed."""
    vertices, indices = make_tmo.box_faces(half)
    vertices = [(*v[0:3], *(-n for n in v[3:6]), *v[6:]) for v in vertices]
    indices = [index for i in range(0, len(indices), 3) for index in reversed(indices[i:i + 3])]
    return vertices, indices


def backdrop_model(system):
    return glowing_model(system + '_backdrop', *inward_box(BACKDROP_HALF))


def backdrop_texture(colour):
    return flat_texture(tuple(round(255 * c) for c in colour))


def glowing_model(texture, vertices, indices):
    """One surface glowing with the texture beside it: the same colour however the lights fall."""
    layers = ((0, 0, 0), (0, 0, 0), (1, 1, 0))
    return make_tmo.form(b'TMO ', [make_tmo.ohdr([texture + '.iff'], surfaces=1),
                                   make_tmo.shdr(layers=layers, count=len(vertices)), make_tmo.vert(vertices),
                                   make_tmo.indx(indices)])


def flat_texture(rgb):
    return font_file.ilbm(16, 16, lambda x, y: rgb)


def light(name, colour):
    return ('AddLight\nLightName %s\nShowLight 0 7\nLightMotion %sLightColor %d %d %d\nLgtIntensity 1\n'
            'LightType 2\n\n' % (name, lws_seeds.motion(lws_seeds.STILL), *colour))


def scene(system, fill):
    return (lws_seeds.HEADER + light('<star>', (255, 255, 255)) + light('<fill>', fill)
            + lws_seeds.element('LoadObject Objects\\%s_backdrop.lwo' % system, lws_seeds.STILL))


if __name__ == '__main__':
    main()
