#!/usr/bin/env python3
"""Writes the seed inputs of scenenode_archive_fuzz into corpus/scenenode_archive_fuzz/.

Each seed is a kind byte (0 motion, 1 animation, 2 detail level) and the node's
archive form as a file archive writes it: the object part (name), the tree part
(three null object pointers, the auto-delete flag), fifteen transform floats,
flags, radius, the channel-table byte, then the kind's own part.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def string(text):
    data = text.encode('latin-1')
    return struct.pack('<I', len(data)) + data


def scene_node(name, channels=()):
    data = string(name) + struct.pack('<III', 0, 0, 0) + struct.pack('<B', 1)
    data += struct.pack('<15f', 1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1)
    data += struct.pack('<If', 0x7F, 2.5)
    if not channels:
        return data + struct.pack('<B', 0)
    data += struct.pack('<BIII', 1, 7, 7, len(channels))
    for key, value in channels:
        data += string(key) + struct.pack('<f', value)
    return data


def track(keys, mode=0):
    data = struct.pack('<II', mode, len(keys))
    for time, values in keys:
        data += struct.pack('<f', time) + struct.pack('<9f', *values) + struct.pack('<B', 1)
        data += struct.pack('<3f', 0, 0, 0)
    return data


KEYS = [(0, (0, 0, 0, 0, 0, 0, 1, 1, 1)), (2, (10, 0, 0, 1.5, 0, 0, 2, 2, 2)), (1, (5, 5, 5, 0, 0, 0, 1, 1, 1))]


def main():
    folder = os.path.join(HERE, 'corpus', 'scenenode_archive_fuzz')
    os.makedirs(folder, exist_ok=True)
    seeds = {
        'motion': b'\0' + scene_node('mover') + track(KEYS, 1),
        'animation': b'\1' + scene_node('anim', [('pulse1', 0.5)]) + track(KEYS[:2], 2),
        'level': b'\2' + scene_node('level') + struct.pack('<2f', 0.25, 0.5),
        'huge-count': b'\0' + scene_node('mover') + struct.pack('<II', 0, 0xFFFFFFF0),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
