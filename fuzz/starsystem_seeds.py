#!/usr/bin/env python3
"""Writes the seed inputs of starsystem_fuzz into corpus/starsystem_fuzz/:
the sample systems as the content's map writer packs them, and damaged forms
of one of them."""
import os
import subprocess
import sys
import tempfile

from seed_corpus import HERE, write_corpus

SYSTEMS = os.path.join(HERE, '..', 'content', 'universe', 'systems')
WRITER = os.path.join(HERE, '..', 'content', 'universe', 'mapwriter.py')


def packed(name):
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, 'system.map')
        subprocess.run([sys.executable, WRITER, os.path.join(SYSTEMS, name + '.ini'), target,
                        os.path.join(folder, 'system.csv')], check=True)
        with open(target, 'rb') as source:
            return source.read()


def changed(data, at, replacement):
    return data[:at] + replacement + data[at + len(replacement):]


seeds = {name + '.map': packed(name) for name in ('kestrel', 'lumen', 'morrow')}
lumen = seeds['lumen.map']
seeds.update({
    'type3.map': changed(lumen, 360, b'\3'),
    'late_parent.map': changed(lumen, 360 * 2 + 304, b'\7\0'),
    'no_nul.map': changed(lumen, 361, b'n' * 263),
    'cut_record.map': lumen[:360 * 2 + 100],
    'cut_line.map': lumen[:-1],
    'long_line.map': lumen[:360 * 7] + b'a' * 5000 + b'\r\n',
})
write_corpus('starsystem_fuzz', seeds)
