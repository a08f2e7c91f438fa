#!/usr/bin/env python3
"""Writes the sample universe the game runs on.

usage: generate.py FOLDER

FOLDER receives every file under data/ (tarn.ini, the input schemes in
configs/, the resources under resource/ and the event script of a headless
run), INI and CSV text with CR LF line ends as the engine's text reader takes
it, and an empty saves/ folder.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, 'data')
TEXT = ('.ini', '.csv')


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
    for relative, data in content():
        path = os.path.join(target, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
