"""The home base's five rooms, resource/avatars/base/<room>.lws: a camera looking into a box room, the ships
the player may own parked on its floor, each under a switch on its ship channel ("tug" and the others), and
lamps (a light and its glowing fitting) whose light falls on the walls. In the main bay red emergency lamps
and warm normal lamps hang under switches on the light channels, and a glow strip under the glow channel the
base blends in; the base sets those channels on the main bay alone, so the other rooms' warm lamps are always
on. The models and their flat textures beside the scenes. Places are in units of the room's half size, so
that every room holds its ships and the base's fog falls across it."""
import lws_seeds

FOLDER = 'avatars/base'
# Room: (name, half size of the cube, wall colour 0..255).
ROOMS = [('main_bay', 800, (160, 164, 172)), ('office_interior', 450, (120, 100, 80)), ('rusk', 500, (96, 70, 60)),
         ('harrow', 1100, (70, 84, 96)), ('brackens', 550, (80, 96, 72))]
# Ship channel: (half extents, colour, place on the floor across and along the room).
SHIPS = {'command_section': ((40, 20, 90), (150, 160, 170), (-0.45, 0.1)),
         'tug': ((30, 20, 50), (200, 150, 40), (0.45, -0.1)),
         'fast_attack': ((25, 10, 60), (170, 60, 50), (0.0, 0.35)),
         'heavy_corvette': ((70, 35, 160), (90, 100, 120), (-0.5, 0.55)),
         'sea_wren': ((35, 15, 70), (60, 140, 160), (0.5, 0.5))}
LAMPS = {'baselights_emergency': (255, 40, 30), 'baselights_normal': (255, 220, 170)}
# The other rooms' lamp: the main bay's normal one, unswitched.
ROOM_LAMP = 'baselights_normal'
LAMP_PLACE = (0, 0.35, 0.5)
FITTING_HALF = (60, 8, 60)
GLOW_CHANNEL = 'bay_glow'
GLOW_PLACE = (0, 0.6, 0.95)
CAMERA = (0, -0.5, -0.8)
ZOOM = 1.1
# Squares a wall is cut into, so that the lamps' light and the fog, worked out at the corners, vary across it.
WALL_STEPS = 8


def place(at, half):
    return [(*(c * half for c in at), 0, 0, 0, 0)]


def lamp(name, colour, half, parent):
    return ('AddLight\nLightName %s\nShowLight 0 7\nLightMotion %sParentObject %d\nLightColor %d %d %d\n'
            'LgtIntensity 1\nLightType 1\nLightRange 3000\n\n'
            % (name, lws_seeds.motion(place(LAMP_PLACE, half)), parent, *colour))


def scene(room):
    """The scene's text. Elements, lights and the camera among them, are numbered from 1 in the order written
    and a parent is named by its number, so each part's number is its place in the list; the camera comes
    last."""
    half = dict((name, size) for name, size, _ in ROOMS)[room]
    parts = [lws_seeds.element('LoadObject Objects\\%s_room.lwo' % room, place((0, 0, 0), half))]

    def carried(null, at, models=(), lamps=()):
        """A null at the place, then the models ((name, place)) and lights ((name, colour)) it carries."""
        parts.append(lws_seeds.element('AddNullObject ' + null, at))
        number = len(parts)
        for name, colour in lamps:
            parts.append(lamp(name, colour, half, number))
        for name, offset in models:
            parts.append(lws_seeds.element('LoadObject Objects\\%s.lwo' % name, place(offset, half), parent=number))
    for channel, (extents, _, (across, along)) in sorted(SHIPS.items()):
        floor = [(across * half, extents[1] - half, along * half, 0, 0, 0, 0)]
        carried('<switch channel=%s>' % channel, floor, models=[(channel, (0, 0, 0))])
    if room == 'main_bay':
        for channel, colour in sorted(LAMPS.items()):
            carried('<switch channel=%s>' % channel, place((0, 0, 0), half),
                    models=[(channel + '_fitting', LAMP_PLACE)], lamps=[(channel + '_lamp', colour)])
        carried('<envelope channel=%s>' % GLOW_CHANNEL, place(GLOW_PLACE, half), models=[('glow_strip', (0, 0, 0))])
    else:
        carried('Lamps', place((0, 0, 0), half), models=[(ROOM_LAMP + '_fitting', LAMP_PLACE)],
                lamps=[(room + '_lamp', LAMPS[ROOM_LAMP])])
    camera = 'ShowCamera 1 2\nCameraMotion ' + lws_seeds.motion(place(CAMERA, half)) + 'ZoomFactor %g\n\n' % ZOOM
    return lws_seeds.HEADER + ''.join(parts) + camera


def inward_walls(half):
    """A cube's six faces seen from inside, each cut into WALL_STEPS x WALL_STEPS squares, normals inwards and
    (u, v) across the face: (vertices, indices)."""
    vertices, indices = [], []
    line = WALL_STEPS + 1
    for axis in range(3):
        for sign in (1, -1):
            a, b = ((axis + 1) % 3, (axis + 2) % 3) if sign < 0 else ((axis + 2) % 3, (axis + 1) % 3)
            normal = [0, 0, 0]
            normal[axis] = -sign
            base = len(vertices)
            for j in range(line):
                for i in range(line):
                    u, v = i / WALL_STEPS, j / WALL_STEPS
                    p = [0.0, 0.0, 0.0]
                    p[axis] = sign * half
                    p[a] = (2 * u - 1) * half
                    p[b] = (2 * v - 1) * half
                    vertices.append((*p, *normal, u, v))
            for j in range(WALL_STEPS):
                for i in range(WALL_STEPS):
                    corner = base + j * line + i
                    indices += [corner, corner + 1, corner + line + 1, corner, corner + line + 1, corner + line]
    return vertices, indices


def files(model, lit_model, box, texture):
    """{relative path: bytes}; model(texture, vertices, indices) makes a glowing model and lit_model one the
    lamps light (every room's walls), box the faces of a box seen from outside, texture(rgb) a flat picture."""
    out = {}
    for room, half, colour in ROOMS:
        out['%s/%s.lws' % (FOLDER, room)] = scene(room).replace('\n', '\r\n').encode()
        out['%s/%s_room.tmo' % (FOLDER, room)] = lit_model(room + '_room', *inward_walls(half))
        out['%s/%s_room.lbm' % (FOLDER, room)] = texture(colour)
    for channel, (half, colour, _) in SHIPS.items():
        out['%s/%s.tmo' % (FOLDER, channel)] = model(channel, *box(half))
        out['%s/%s.lbm' % (FOLDER, channel)] = texture(colour)
    for channel, colour in LAMPS.items():
        out['%s/%s_fitting.tmo' % (FOLDER, channel)] = model(channel + '_fitting', *box(FITTING_HALF))
        out['%s/%s_fitting.lbm' % (FOLDER, channel)] = texture(colour)
    out['%s/glow_strip.tmo' % FOLDER] = model('glow_strip', *box((500, 12, 8)))
    out['%s/glow_strip.lbm' % FOLDER] = texture((255, 200, 120))
    return out
