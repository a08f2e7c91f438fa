#!/usr/bin/env python3
"""Writes the sample universe the game runs on.

usage: generate.py FOLDER

FOLDER receives every file under data/ (tarn.ini, the input schemes in
configs/, the resources under resource/ and the event script of a headless
run), INI and CSV text with CR LF line ends as the engine's text reader takes
it, an empty saves/ folder, and for every systems/<name>.ini the packed star
system resource/geog/fellmarch/<name>.map with its text table
resource/text/geog/<name>.csv, written by mapwriter.py.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, 'data')
SYSTEMS = os.path.join(HERE, 'systems')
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
    write_systems(target)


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


if __name__ == '__main__':
    main()
