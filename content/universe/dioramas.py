"""The home base's five rooms, resource/avatars/base/<room>.lws: a camera looking into a lit box room, the
ships the player may own parked in it, each under a switch on its ship channel ("tug" and the others), and
in the main bay red emergency lamps and warm normal lamps under switches on the light channels and a glow
strip under the glow channel the base blends in; the models and their flat textures beside the scenes."""
import lws_seeds

FOLDER = 'avatars/base'
# Room: (name, half size of the cube, wall colour 0..255).
ROOMS = [('main_bay', 1400, (92, 96, 104)), ('office_interior', 450, (120, 100, 80)), ('rusk', 500, (96, 70, 60)),
         ('harrow', 1100, (70, 84, 96)), ('brackens', 550, (80, 96, 72))]
# Ship channel: (half extents, colour, place in the room).
SHIPS = {'command_section': ((40, 20, 90), (150, 160, 170), (-300, -200, 900)),
         'tug': ((30, 20, 50), (200, 150, 40), (300, -220, 800)),
         'fast_attack': ((25, 10, 60), (170, 60, 50), (0, -230, 1100)),
         'heavy_corvette': ((70, 35, 160), (90, 100, 120), (-450, -150, 1300)),
         'sea_wren': ((35, 15, 70), (60, 140, 160), (450, -200, 1250))}
LAMPS = {'baselights_emergency': (255, 40, 30), 'baselights_normal': (255, 220, 170)}
GLOW_CHANNEL = 'bay_glow'
CAMERA = (0, 0, -200)


def place(at):
    return [(*at, 0, 0, 0, 0)]


def lamp(name, colour, parent):
    return ('AddLight\nLightName %s\nShowLight 0 7\nLightMotion %sParentObject %d\nLightColor %d %d %d\n'
            'LgtIntensity 1\nLightType 1\nLightRange 3000\n\n'
            % (name, lws_seeds.motion(place((0, 250, 600))), parent, *colour))


def scene(room):
    """The scene's text: elements are numbered from 1 in the order written."""
    text = lws_seeds.HEADER + 'ShowCamera 1 2\nCameraMotion ' + lws_seeds.motion(place(CAMERA)) + 'ZoomFactor 2\n\n'
    text += lws_seeds.element('LoadObject Objects\\%s_room.lwo' % room, place((0, 0, 0)))
    number = 1
    for channel, (_, _, at) in sorted(SHIPS.items()):
        text += lws_seeds.element('AddNullObject <switch channel=%s>' % channel, place(at))
        text += lws_seeds.element('LoadObject Objects\\%s.lwo' % channel, place((0, 0, 0)), parent=number + 1)
        number += 2
    if room == 'main_bay':
        for channel, colour in sorted(LAMPS.items()):
            text += lws_seeds.element('AddNullObject <switch channel=%s>' % channel, place((0, 0, 0)))
            number += 1
            text += lamp(channel + '_lamp', colour, number)
        text += lws_seeds.element('AddNullObject <envelope channel=%s>' % GLOW_CHANNEL, place((0, 280, 900)))
        text += lws_seeds.element('LoadObject Objects\\glow_strip.lwo', place((0, 0, 0)), parent=number + 1)
    return text


def files(model, box, inward_box, texture):
    """{relative path: bytes}; model(texture, vertices, indices) makes a glowing model, box and inward_box the
    faces of a box seen from outside and inside, texture(rgb) a flat picture."""
    out = {}
    for room, half, colour in ROOMS:
        out['%s/%s.lws' % (FOLDER, room)] = scene(room).replace('\n', '\r\n').encode()
        out['%s/%s_room.tmo' % (FOLDER, room)] = model(room + '_room', *inward_box(half))
        out['%s/%s_room.lbm' % (FOLDER, room)] = texture(colour)
    for channel, (half, colour, _) in SHIPS.items():
        out['%s/%s.tmo' % (FOLDER, channel)] = model(channel, *box(half))
        out['%s/%s.lbm' % (FOLDER, channel)] = texture(colour)
    out['%s/glow_strip.tmo' % FOLDER] = model('glow_strip', *box((600, 4, 8)))
    out['%s/glow_strip.lbm' % FOLDER] = texture((255, 200, 120))
    return out
