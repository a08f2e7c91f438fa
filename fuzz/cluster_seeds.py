#!/usr/bin/env python3
"""Writes the seed inputs of cluster_fuzz into corpus/cluster_fuzz/: the
sample cluster file over destination lines like the sample systems' (kestrel,
lumen and morrow in a line through lumen's first point, island alone), and
variants: systems missing or repeated, points that lead to themselves, to
unknown and quoted names, every system many times over, labels and map coordinates out of order."""
import os

from seed_corpus import HERE, write_corpus

SAMPLE = os.path.join(HERE, '..', 'content', 'universe', 'data', 'resource', 'geog', 'clusters.ini')

# Three points in each of kestrel, lumen, morrow, island.
LINES = ['lumen', '0', '0', 'kestrel;morrow', 'Morrow;;', '0', 'lumen', '0', '0', '0', '0', '0']


def crlf(text):
    """The engine's text reader takes CR LF line ends."""
    return text.replace('\r\n', '\n').replace('\n', '\r\n')


def seed(lines, cluster):
    return ('\n'.join(lines) + '\n%%\n' + crlf(cluster)).encode()


def cluster_file(*systems, extra=''):
    text = '[fellmarch]\n'
    for i, system in enumerate(systems):
        text += 'system[%d] = map:/geog/fellmarch/%s\nmap_coords[%d] = (%d,0,0)\n' % (i, system, i, 10 * i)
    return text + extra


with open(SAMPLE) as source:
    sample = source.read()

ALL = ('kestrel', 'lumen', 'morrow', 'island')
SEEDS = {
    'sample.txt': seed(LINES, sample),
    'sample_only.txt': crlf(sample).encode(),
    'island.txt': seed(LINES, cluster_file(*ALL)),
    'missing_system.txt': seed(LINES, cluster_file('kestrel', 'nowhere', 'lumen', 'morrow')),
    'repeated.txt': seed(LINES, cluster_file('lumen', 'lumen', 'kestrel', 'morrow', 'lumen')),
    'no_section.txt': seed(LINES, '[elsewhere]\nsystem[0] = map:/geog/fellmarch/kestrel\n'),
    'no_systems.txt': seed(LINES, '[fellmarch]\nlabel[0] = lonely\n'),
    'gap.txt': seed(LINES, '[fellmarch]\nsystem[0] = map:/geog/fellmarch/kestrel\n'
                           'system[2] = map:/geog/fellmarch/lumen\n'),
    'everywhere.txt': seed(['kestrel;lumen;morrow;island'] * 12, cluster_file(*ALL)),
    'self.txt': seed(['kestrel', 'kestrel', 'lumen'] + LINES[3:], cluster_file(*ALL)),
    'quoted.txt': seed(['"lumen;morrow";island', 'LUMEN', ';;;', ' ', 'kestrel'] + LINES[5:], cluster_file(*ALL)),
    'short_names.txt': seed(['n', 'l', '/', 'fellmarch/lumen', 'map:/geog/fellmarch/kestrel', 'e'] * 2,
                            cluster_file(*ALL)),
    # Every point names every system, hundreds of times over, in eight systems.
    'crowded.txt': seed([';'.join(ALL * 60)] * 12, cluster_file(*(ALL * 2))),
    'labels.txt': seed(LINES, cluster_file(*ALL, extra='label[0] = a\nlabel_coords[0] = (1,2,3)\n'
                                                       'label[1] = b\nlabel_coords[3] = (4\nlabel[3] = d\n'
                                                       'map_coords[1] = nonsense\n')),
}

if __name__ == '__main__':
    write_corpus('cluster_fuzz', SEEDS)
