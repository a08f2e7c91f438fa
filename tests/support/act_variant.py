#!/usr/bin/env python3
"""Writes a variant of an act: the act's Quill text with its "export Main"
block (up to the block's first Return) replaced by another Main, which calls
the act's functions; the variant may export others of the act's functions
too, whose blocks in the act are dropped. The variant names its strings by their text
(LoadString "TEXT"): each becomes the index of the act's string of that text,
or of a string appended after the act's.

usage: act_variant.py ACT MAIN OUTPUT
"""
import re
import sys

LITERAL = re.compile(r'^\s*string\s+"(.*)"\s*$')
LOAD_TEXT = re.compile(r'^(\s*LoadString\s+)"(.*)"\s*$')


def exported_block(lines, name):
    start = next(i for i, line in enumerate(lines) if line.split() == ['export', name])
    end = next(i for i in range(start, len(lines)) if lines[i].split() == ['Return'])
    return start, end + 1


def exports(lines):
    return [words[1] for words in map(str.split, lines) if len(words) == 2 and words[0] == 'export']


def resolved(main, strings):
    appended = []
    out = []
    for line in main:
        load = LOAD_TEXT.match(line)
        if load:
            text = load.group(2)
            if text not in strings:
                strings.append(text)
                appended.append(text)
            line = '%s%d' % (load.group(1), strings.index(text))
        out.append(line)
    return out, appended


def variant(act, main):
    strings = [m.group(1) for m in map(LITERAL.match, act) if m]
    for name in exports(main):
        if name != 'Main':
            start, end = exported_block(act, name)
            act = act[:start] + act[end:]
    start, end = exported_block(act, 'Main')
    body, appended = resolved(main, strings)
    return act[:start] + body + act[end:] + ['string "%s"' % text for text in appended]


def run(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1]) as f:
        act = f.read().splitlines()
    with open(argv[2]) as f:
        main = f.read().splitlines()
    try:
        lines = variant(act, main)
    except StopIteration:
        sys.stderr.write('%s: no "export Main" block, or one of the variant\'s, ending in Return\n' % argv[1])
        return 1
    with open(argv[3], 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(run(sys.argv))
