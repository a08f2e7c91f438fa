"""The alien swarm's avatar and the electric crackle of disrupted and infected ships: the swarm's scene
resource/sfx/alien_swarm/swarm.lws, which holds its node at a scale that keeps the attractor's cloud within the
swarm's radius, the object templates under resource/sfx/alien_swarm/ (the swarm's node, its endless emitter, its
motes and their glow), resource/sfx/disruptor/
and resource/sfx/infection/ (each a node of bolts along the ship's edges, its emitter, its bolts and their
streaks) and the streaks' picture resource/images/sfx/plasma. The swarm's motes are drawn with the last
quarter of the lens flares' picture, which capsule.py draws.
"""
import math

import font_file
import lws_seeds

# The swarm's sim scales its avatar by its radius, and the motes spread by 0.05 of their node's scale over an
# attractor about 50 across each way of the centre: at this scale the cloud is as wide as the swarm.
SWARM_SCALE = 0.4
PLASMA_SIDE = 32

# The swarm: motes born a few a second up to the block's 78, each a soft green glow with a bright core whose
# colour runs with its phase from white-green to sea green; the outer glow takes the table's last colour.
SWARM = {
    'node': ('qcAlienSwarmAvatar', [('emitter', 'ini:/sfx/alien_swarm/emitter'),
                                    ('dynamics', 'ini:/sfx/alien_swarm/dynamics'),
                                    ('draw', 'ini:/sfx/alien_swarm/draw')]),
    'emitter': ('KcParticleEmitter', [('time', '0')]),
    'dynamics': ('qcAlienSwarmDynamics', [('min_birth_rate', '12'), ('max_birth_rate', '30'),
                                          ('min_death_age', '0.7'), ('max_death_age', '1.5'),
                                          ('cone_angle', '60'), ('angular_velocity', '0.05')]),
    'draw': ('qcAlienSwarmDraw', [('scale_on_death', '5'), ('colours[0]', '(0.95,1,0.8)'),
                                  ('colours[1]', '(0.35,0.95,0.55)'), ('colours[2]', '(0.2,0.45,0.3)'),
                                  ('colour_positions[0]', '0'), ('colour_positions[1]', '0.5'),
                                  ('colour_positions[2]', '1')]),
}


def crackle(folder, colours, rate, jump):
    """A node of bolts along the ship's edges: an emitter that the effect times, bolts of a fraction of a second
    and their streaks, white at the centre and fading to the colours."""
    base = 'ini:/sfx/%s/' % folder
    return {
        'node': ('qcElectricEffectAvatar', [('emitter', base + 'emitter'), ('dynamics', base + 'dynamics'),
                                            ('draw', base + 'draw')]),
        'emitter': ('KcParticleEmitter', [('time', '0'), ('fixed_particles', '1'), ('respect_orientation', '1')]),
        'dynamics': ('qcDisruptorDynamics', [('min_birth_rate', str(rate)), ('max_birth_rate', str(rate * 2)),
                                             ('min_death_age', '0.12'), ('max_death_age', '0.35'),
                                             ('max_particles', '156'), ('prob_jump', str(jump))]),
        'draw': ('KcParticleDrawBillBoard', [('texture', 'images/sfx/plasma'), ('motion_blurred', '1'),
                                             ('motion_taper', '0.35'), ('white_centre_size_ratio', '0.3'),
                                             ('max_age', '0.35'), ('colours[0]', colours[0]),
                                             ('colours[1]', colours[1]), ('colour_positions[0]', '0'),
                                             ('colour_positions[1]', '1')]),
    }


# Disruption crackles blue and jumps about the hull; an infection creeps along it in sickly green.
CRACKLES = {'disruptor': crackle('disruptor', ('(0.55,0.8,1)', '(0.15,0.3,1)'), 40, 0.35),
            'infection': crackle('infection', ('(0.6,1,0.7)', '(0.2,0.6,0.3)'), 25, 0.1)}


def swarm_scene():
    """A plain null, which the sim scales by its radius, over the swarm's node made by its template and scaled
    within it."""
    motion = '(unnamed)\n  9\n  1\n  0 0 0 0 0 0 %g %g %g\n  0 0 0 0 0\nEndBehavior 1\n' % ((SWARM_SCALE,) * 3)
    scene = (lws_seeds.HEADER + lws_seeds.element('AddNullObject Swarm', lws_seeds.STILL)
             + 'AddNullObject <node template=ini:/sfx/alien_swarm/node>\nShowObject 6 2\nObjectMotion ' + motion
             + 'ParentObject 1\n\n')
    return scene.replace('\n', '\r\n').encode('ascii')


def template(class_name, properties):
    lines = ['[Class]', 'name=' + class_name, '[Properties]'] + ['%s=%s' % item for item in properties]
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


def plasma():
    """A streak's picture: across it (u) a hot white line fading to the sides, along it (v) bright at the head
    and dimmer toward the tail, with a ripple so that bolts flicker."""
    def pixel(x, y):
        across = abs((x + 0.5) / PLASMA_SIDE * 2 - 1)
        along = (y + 0.5) / PLASMA_SIDE
        ripple = 0.8 + 0.2 * math.sin(along * 19 + across * 5)
        value = max(0.0, 1 - across) ** 1.5 * (1 - 0.5 * along) * ripple
        return (min(255, round(255 * value)), min(255, round(255 * value)), min(255, round(255 * value)))
    return font_file.ilbm(PLASMA_SIDE, PLASMA_SIDE, pixel)


def files():
    """(relative path under resource/, bytes) of every file."""
    made = {'sfx/alien_swarm/%s.ini' % name: template(*object_template) for name, object_template in SWARM.items()}
    made['sfx/alien_swarm/swarm.lws'] = swarm_scene()
    for folder, parts in CRACKLES.items():
        made.update({'sfx/%s/%s.ini' % (folder, name): template(*object_template)
                     for name, object_template in parts.items()})
    made['images/sfx/plasma.lbm'] = plasma()
    return made
