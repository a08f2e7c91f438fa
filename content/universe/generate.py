#!/usr/bin/env python3
"""Writes the sample universe the game runs on.

usage: generate.py FOLDER

FOLDER receives every file under data/ (tarn.ini, and beside it the same
configuration as defaults.ini, which the options restore, the input schemes in
configs/, the resources under resource/ and the event script of a headless
run), INI and CSV text with CR LF line ends as the engine's text reader takes
it, an empty saves/ folder, and for every systems/<name>.ini the packed star
system resource/geog/fellmarch/<name>.map with its text table
resource/text/geog/<name>.csv, written by mapwriter.py, and for those and
hobbs_world its backdrop
scene resource/geog/fellmarch/<name>.lws: the star and fill lights the star
system takes ("<star>", "<fill>") and a box round the camera in the system's
own colour (<name>_backdrop.tmo beside the scene), so that a picture tells the
systems apart, translucent over the starfield the scene makes and the nebula
of a system that has one (<name>_nebula.tmo); the developer screens', the
HUD's and comms' fonts under resource/fonts/, X's misc-fixed fonts of their point sizes drawn by
x_font.py, those the HUD draws with a negative letter spacing padded to
wider cells; the HUD's textures under resource/images/hud/, drawn by
hud_atlas.py; the GUI sheet and the icons' alpha map under
resource/images/gui/, drawn by gui_sheet.py, and the shady bar's pictures
beside them with its sounds under resource/audio/gui/, from gui_bar.py; the
pointer's picture under resource/images/cursors/ and the loading screen's
music under resource/audio/music/, from gui_pointer.py; the
credits, talking-head, start-up and story movies under resource/movies/ with
the pages of the first two under resource/html/, from gui_movies.py; the
HUD's six audio cues under resource/audio/hud/, written by hud_cues.py; the
capsule jump's disc and tunnel textures, sounds and jolt, from capsule.py; the
fighter's setup scene placing its crew; and the hull scenes of the ships,
stations and gates, resource/sims/<folder>/<name>_hull.lws, the models
and panel textures ships.py builds (the templates' avatars name them);
comms' talking heads, resource/avatars/<who>/<scene>.lws, a camera looking
at the speaker's head and face painted by portraits.py (head.tmo beside each
scene), and its backdrop pictures
resource/images/backgrounds/<name>.lbm; the logo screen's picture
resource/images/logos/orrery.iff, drawn by portraits.py; and the looks of
planets, suns and the cockpit, drawn by scenery.py; the space dust's flakes
and the nebula clouds' wisps, drawn by dust.py; the alien swarm's avatar and
the electric crackle's templates with their pictures, from sparks.py; the
home base's five rooms under resource/avatars/base/, from dioramas.py; and the
disc the CD-audio device plays, cdaudio/ in FOLDER itself, from cd_tracks.py.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(HERE, 'data')
SYSTEMS = os.path.join(HERE, 'systems')
TEXT = ('.ini', '.csv')

sys.path[:0] = [os.path.join(ROOT, 'tests', 'support'), os.path.join(ROOT, 'fuzz')]

import dioramas  # noqa: E402
import dust  # noqa: E402
import font_file  # noqa: E402
import capsule  # noqa: E402
import cd_tracks  # noqa: E402
import effects  # noqa: E402
import gui_bar  # noqa: E402
import gui_pointer  # noqa: E402
import gui_movies  # noqa: E402
import gui_sheet  # noqa: E402
import hud_atlas  # noqa: E402
import hud_cues  # noqa: E402
import lws_seeds  # noqa: E402
import make_tmo  # noqa: E402
import portraits  # noqa: E402
import scenery  # noqa: E402
import sparks  # noqa: E402
import ships  # noqa: E402
import x_font  # noqa: E402

# Each system's backdrop colour (0..1) and the colour of its fill light (0..255).
# hobbs_world's map comes from chartpress; its backdrop is written here with the others'.
BACKDROPS = {'kestrel': ((0.35, 0.22, 0.08), (96, 64, 32)), 'lumen': ((0.06, 0.28, 0.30), (32, 96, 104)),
             'morrow': ((0.24, 0.10, 0.32), (80, 40, 112)), 'hobbs_world': ((0.08, 0.26, 0.12), (40, 104, 56))}
# The developer screens', the HUD's and comms' fonts: file, point size, page and the X font drawn.
FONTS = [('ocrb_8pt', 8, 'ocrb_8pt', '5x8'), ('ocrb_10pt', 10, 'ocrb_10pt', '6x10'),
         ('ocrb_18pt', 18, 'ocrb_18pt', '9x18'), ('square721 bdex bt_8pt', 8, 'square721 bdex bt_8pt', '5x8')]
# The loading screen's heading: no X font is 19 lines high, the nearest is 20.
FONTS += [('square721 bdex bt_19pt', 20, 'square721 bdex bt_19pt', '10x20')]
# The inventory's and the e-mail archive's list rows, and superset headers.
FONTS += [('handelgothic bt_8pt', 8, 'handelgothic', '5x8'), ('square721 bdex bt_6pt', 6, 'square721', '4x6')]
# The movies' scroller's bold headings (the credits' roles).
FONTS += [('handelgothic bt_8pt_b', 8, 'handelgothic_b', '5x8')]
# The HUD's font table, whose letter spacing of each font the stand-ins' cells are padded for.
HUD_FONTS = re.compile(r'font_sources\[qiHUDElement::font_count\] = \{(.*?)\};', re.S)
HUD_FONT = re.compile(r'"font:/fonts/([^"]+)", (-?\d+)\}')

# Half the side of the backdrop box: well inside the star systems' far clip.
BACKDROP_HALF = 100000.0
# The box's opacity: drawn over the sky, it leaves its own colour where the sky is black and lets the stars
# and nebulae through at the rest. Its texture is the colour over the opacity, so no channel may pass it.
BACKDROP_OPACITY = 0.4
# The systems with a nebula in their sky: its colour (0..255), where it lies (a unit direction) and its size
# and distance in metres, inside the backdrop box.
NEBULAE = {'morrow': ((200, 90, 150), (0.6, 0.3, 0.74), 30000.0, 60000.0)}
NEBULA_SIDE = 32
# Comms' head scenes (resource paths without extension), each folder's head the face portraits.py paints for
# its speaker, and its backdrop pictures with their two colours (0..255), top and bottom of a vertical gradient.
HEAD_SCENES = ['avatars/bryn/bryn_anim01', 'avatars/bryn/bryn_anim_cpit', 'avatars/dunn/dunn_anim01',
               'avatars/harrow/harrow_anim01', 'avatars/rusk/rusk_anim01', 'avatars/ysolde/ysolde_anim01',
               'avatars/odrik/odrik_anim01', 'avatars/marrick/marrick_anim01', 'avatars/young_bryn/young_bryn_anim01',
               'avatars/young_bryn/young_bryn_anim01_cpit']
BACKDROP_PICTURES = [('turretfighter', (20, 30, 60), (60, 70, 90)), ('ship', (30, 30, 40), (80, 80, 90)),
                     ('bryn_base', (60, 40, 20), (120, 90, 50)), ('brackens_base', (20, 50, 30), (70, 110, 70)),
                     ('harrow_base', (50, 20, 20), (110, 60, 50)), ('rusk_base', (40, 40, 20), (100, 100, 50))]
# Where a head sits before its scene's camera (metres).
HEAD_DISTANCE = 2.0


# The setup scenes: (folder under resource/sims, name, (null, position in metres) of each placed subsim).
SETUP_SCENES = [('ships', 'player_fighter', [('crew', (0.0, 1.5, 5.0)), ('hatch', (0.0, 0.0, 7.5))]),
                ('ships', 'freighter', [('hatch', (0.0, 0.0, 25.0))]),
                ('stations', 'navy_yard', [('port', (0.0, 0.0, 120.0))])]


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


def hud_pads(path=hud_atlas.TABLE):
    """The blank columns each font the HUD names needs so that, with the HUD's letter spacing, every character
    advances by its glyph's width and one pixel."""
    with open(path) as source:
        table = HUD_FONTS.search(source.read()).group(1)
    return {name: max(0, 1 - int(spacing)) for name, spacing in HUD_FONT.findall(table)}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    target = sys.argv[1]
    os.makedirs(os.path.join(target, 'saves'), exist_ok=True)
    fonts = x_font.font_files(FONTS, pads=hud_pads())
    fonts = ((os.path.join('resource', path), data) for path, data in fonts.items())
    hud = ((os.path.join('resource', path), data) for path, data in hud_atlas.textures().items())
    gui = ((os.path.join('resource', path), data) for path, data in gui_sheet.textures().items())
    audio = ((os.path.join('resource', path), data) for path, data in hud_cues.cues().items())
    bar = ((os.path.join('resource', path), data) for path, data in gui_bar.files().items())
    pointer = ((os.path.join('resource', path), data) for path, data in gui_pointer.files().items())
    movies = ((os.path.join('resource', path), data) for path, data in gui_movies.files().items())
    bodies = ((os.path.join('resource', path), data) for path, data in scenery.files().items())
    sfx = ((os.path.join('resource', path), data) for path, data in effects.files().items())
    flakes = ((os.path.join('resource', path), data) for path, data in dust.files().items())
    crackles = ((os.path.join('resource', path), data) for path, data in sparks.files().items())
    jump = ((os.path.join('resource', path), data) for path, data in capsule.files().items())
    rooms = ((os.path.join('resource', path), data)
             for path, data in dioramas.files(glowing_model, lit_model, hull_box, flat_texture).items())
    everything = [content(), fonts, hud, gui, audio, bar, pointer, movies, bodies, sfx, flakes, crackles, jump,
                  rooms, cd_tracks.files().items()]
    for relative, data in (item for part in everything for item in part):
        path = os.path.join(target, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as out:
            out.write(data)
    # The options' defaults are the configuration the universe ships with.
    with open(os.path.join(target, 'tarn.ini'), 'rb') as source:
        configuration = source.read()
    with open(os.path.join(target, 'defaults.ini'), 'wb') as out:
        out.write(configuration)
    write_systems(target)
    write_hulls(target)
    write_setup_scenes(target)
    write_heads(target)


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
    for system, (backdrop, fill) in BACKDROPS.items():
        with open(os.path.join(maps, system + '.lws'), 'w', newline='\r\n') as out:
            out.write(scene(system, fill))
        with open(os.path.join(maps, system + '_backdrop.tmo'), 'wb') as out:
            out.write(backdrop_model(system))
        with open(os.path.join(maps, system + '_backdrop.lbm'), 'wb') as out:
            out.write(backdrop_texture(backdrop))
        if system in NEBULAE:
            with open(os.path.join(maps, system + '_nebula.tmo'), 'wb') as out:
                out.write(nebula_model(system, *NEBULAE[system][1:]))
            with open(os.path.join(maps, system + '_nebula.lbm'), 'wb') as out:
                out.write(nebula_texture(NEBULAE[system][0]))


def write_hulls(target):
    def scene_text(name):
        return lws_seeds.HEADER + lws_seeds.element('LoadObject Objects\\%s_hull.lwo' % name, lws_seeds.STILL)
    for relative, data in ships.hull_files(scene_text).items():
        path = os.path.join(target, 'resource', 'sims', *relative.split('/'))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as out:
            out.write(data)


def write_setup_scenes(target):
    """Setup scenes whose nulls place ships' subsims: the fighter's crew sits forward and up in its hull, its
    docking hatch on its nose; the freighter's hatch is on its nose too, the navy yard's port out in front."""
    for folder, name, nulls in SETUP_SCENES:
        path = os.path.join(target, 'resource', 'sims', folder, name + '_setup.lws')
        with open(path, 'w', newline='\r\n') as out:
            out.write(lws_seeds.HEADER + ''.join(lws_seeds.element('AddNullObject ' + null, [(*at, 0, 0, 0, 0)])
                                                 for null, at in nulls))


def write_heads(target):
    for path in HEAD_SCENES:
        base = os.path.join(target, 'resource', *path.split('/'))
        folder = os.path.dirname(base)
        os.makedirs(folder, exist_ok=True)
        camera = 'ShowCamera 1 2\nCameraMotion ' + lws_seeds.motion(lws_seeds.STILL) + 'ZoomFactor 3.2\n\n'
        head = lws_seeds.element('LoadObject Objects\\head.lwo', [(0, 0, HEAD_DISTANCE, 0, 0, 0, 0)])
        with open(base + '.lws', 'w', newline='\r\n') as out:
            out.write(lws_seeds.HEADER + camera + head)
        with open(os.path.join(folder, 'head.tmo'), 'wb') as out:
            out.write(glowing_model('head', *portraits.head_mesh()))
        with open(os.path.join(folder, 'head.lbm'), 'wb') as out:
            out.write(portraits.picture(os.path.basename(folder)))
    logos = os.path.join(target, 'resource', 'images', 'logos')
    os.makedirs(logos, exist_ok=True)
    with open(os.path.join(logos, 'orrery.iff'), 'wb') as out:
        out.write(portraits.logo())
    pictures = os.path.join(target, 'resource', 'images', 'backgrounds')
    os.makedirs(pictures, exist_ok=True)
    for name, top, bottom in BACKDROP_PICTURES:
        with open(os.path.join(pictures, name + '.lbm'), 'wb') as out:
            out.write(font_file.ilbm(64, 64, lambda x, y, t=top, b=bottom: tuple(
                round(t[i] + (b[i] - t[i]) * y / 63) for i in range(3))))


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
    return glowing_model(system + '_backdrop', *inward_box(BACKDROP_HALF), opacity=BACKDROP_OPACITY)


def backdrop_texture(colour):
    return flat_texture(tuple(round(255 * c / BACKDROP_OPACITY) for c in colour))


def nebula_model(system, direction, size, distance):
    """A square facing the camera at the scene's centre, across the direction at the distance."""
    forward = [c / sum(d * d for d in direction) ** 0.5 for c in direction]
    side = [forward[1], -forward[0], 0.0]
    length = sum(c * c for c in side) ** 0.5
    side = [c / length for c in side]
    up = [forward[1] * side[2] - forward[2] * side[1], forward[2] * side[0] - forward[0] * side[2],
          forward[0] * side[1] - forward[1] * side[0]]
    vertices = []
    for u, v in ((0, 0), (1, 0), (1, 1), (0, 1)):
        at = [distance * f + size * ((2 * u - 1) * s + (2 * v - 1) * w) for f, s, w in zip(forward, side, up)]
        vertices.append((*at, *(-f for f in forward), u, v))
    return glowing_model(system + '_nebula', vertices, [0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2])


def nebula_texture(colour):
    """The colour fading out from the centre, a cloud on a black that the translucent square adds nothing of."""
    half = (NEBULA_SIDE - 1) / 2

    def glow(x, y):
        fall = max(0.0, 1 - ((x - half) ** 2 + (y - half) ** 2) / half ** 2)
        return tuple(round(c * fall * fall) for c in colour)
    return font_file.ilbm(NEBULA_SIDE, NEBULA_SIDE, glow)


def textured_model(texture, vertices, indices, layers, opacity=1.0):
    """One surface with the texture beside it in the layers (diffuse, specular, luminous)."""
    return make_tmo.form(b'TMO ', [make_tmo.ohdr([texture + '.iff'], surfaces=1),
                                   make_tmo.shdr(opacity=opacity, layers=layers, count=len(vertices)),
                                   make_tmo.vert(vertices), make_tmo.indx(indices)])


def glowing_model(texture, vertices, indices, opacity=1.0):
    """One surface glowing with the texture beside it: the same colour however the lights fall."""
    return textured_model(texture, vertices, indices, ((0, 0, 0), (0, 0, 0), (1, 1, 0)), opacity)


def lit_model(texture, vertices, indices):
    """One surface of the texture beside it as the lights fall on it."""
    return textured_model(texture, vertices, indices, ((1, 1, 0), (0, 0, 0), (0, 0, 0)))


def flat_texture(rgb):
    return font_file.ilbm(16, 16, lambda x, y: rgb)


def light(name, colour):
    return ('AddLight\nLightName %s\nShowLight 0 7\nLightMotion %sLightColor %d %d %d\nLgtIntensity 1\n'
            'LightType 2\n\n' % (name, lws_seeds.motion(lws_seeds.STILL), *colour))


def scene(system, fill):
    """The lights, the sky's starfield and nebula, made by class name, and the backdrop box."""
    sky = lws_seeds.element('AddNullObject <node class=qcStarfieldAvatar>', lws_seeds.STILL)
    if system in NEBULAE:
        sky += lws_seeds.element('AddNullObject <node class=qcNebulaAvatar url="model:/geog/fellmarch/%s_nebula">'
                                 % system, lws_seeds.STILL)
    return (lws_seeds.HEADER + light('<star>', (255, 255, 255)) + light('<fill>', fill) + sky
            + lws_seeds.element('LoadObject Objects\\%s_backdrop.lwo' % system, lws_seeds.STILL))


if __name__ == '__main__':
    main()
