#!/usr/bin/env python3
"""Seeds each reader's fuzz target with the files the sample universe ships.

usage: content_seeds.py UNIVERSE DATABASES OUT
       content_seeds.py --saves FOLDER

The first form writes OUT/<target>/ from the universe folder UNIVERSE (as the
build generates it) and the geography databases in DATABASES: the packed star
systems, the databases, the script packages, the sim templates (as the
template target takes them: the class's number in its table, then the
template without its class section), the scenes, the movies, and every INI
file, key scheme, text table, event script, model, font, picture, sound and
page, each to the target of the reader that loads its kind. The build
runs it after the universe, so that the seeds follow the content. A kind that
yields no seed fails the run: its files moved, and its target would replay
nothing of them.

The second form copies the saves a played game left in FOLDER (the slot files
and "multiplayer.sav") into corpus/savegame_fuzz/ and corpus/mpoptions_fuzz/,
to be committed: the game writes them only when played (see README.md).
"""
import os
import re
import sys

from seed_corpus import HERE, write_corpus


def files_under(folder, suffixes):
    """The files under the folder whose names end in the suffix or one of a tuple of them."""
    found = []
    for top, _, names in os.walk(folder):
        found += [os.path.join(top, name) for name in names if name.lower().endswith(suffixes)]
    return sorted(found)


def read(path):
    with open(path, 'rb') as source:
        return source.read()


def seed_name(path, folder):
    return os.path.relpath(path, folder).replace(os.sep, '_')


def plain_seeds(folder, suffixes):
    return {seed_name(path, folder): read(path) for path in files_under(folder, suffixes)}


def template_classes():
    """The class table of the template target, in its order."""
    with open(os.path.join(HERE, 'template_fuzz.cpp'), encoding='utf-8') as source:
        table = re.search(r'const classes\[\] = \{(.*?)\};', source.read(), re.S)
    return re.findall(r'"(\w+)"', table.group(1))


def sections(text):
    """[(header line or '', body lines)] of an INI text, in order."""
    parts = [('', [])]
    for line in text.splitlines(keepends=True):
        if line.strip().startswith('['):
            parts.append((line, []))
        else:
            parts[-1][1].append(line)
    return parts


def class_name(body):
    for line in body:
        key, _, value = line.partition('=')
        if key.strip().lower() == 'name':
            return value.strip()
    return None


def template_seed(text, classes):
    """The target's input for a template, or None when the target cannot make its class."""
    parts = sections(text)
    named = [class_name(body) for header, body in parts if header.strip().lower() == '[class]']
    if not named or named[0] not in classes:
        return None
    properties = [body for header, body in parts if header.strip().lower() == '[properties]']
    others = [header + ''.join(body) for header, body in parts[1:]
              if header.strip().lower() not in ('[class]', '[properties]')]
    rest = ''.join(''.join(body) for body in properties) + ''.join(others)
    return bytes([classes.index(named[0])]) + rest.encode('latin-1')


def template_seeds(resource):
    classes = template_classes()
    seeds = {}
    for path in files_under(os.path.join(resource, 'sims'), '.ini'):
        seed = template_seed(read(path).decode('latin-1'), classes)
        if seed is not None:
            seeds[seed_name(path, resource)] = seed
    return seeds


def content_seeds(universe, databases):
    """{target: {name: bytes}} of every kind the universe ships."""
    resource = os.path.join(universe, 'resource')
    return {
        'starsystem_fuzz': plain_seeds(os.path.join(resource, 'geog'), '.map'),
        'chartpress_fuzz': plain_seeds(databases, '.txt'),
        'package_fuzz': plain_seeds(os.path.join(resource, 'packages'), '.pkg'),
        'template_fuzz': template_seeds(resource),
        'lws_fuzz': plain_seeds(resource, '.lws'),
        'movie_fuzz': plain_seeds(os.path.join(resource, 'movies'), '.bik'),
        'ini_fuzz': plain_seeds(universe, '.ini'),
        'scheme_fuzz': plain_seeds(os.path.join(universe, 'configs'), '.ini'),
        'csv_fuzz': plain_seeds(resource, '.csv'),
        'eventscript_fuzz': plain_seeds(universe, '.events'),
        'tmo_fuzz': plain_seeds(resource, '.tmo'),
        'font_fuzz': plain_seeds(resource, '.frf'),
        # The logo's picture is an ILBM form under its IFF name.
        'ilbm_fuzz': plain_seeds(resource, ('.lbm', '.iff')),
        'wav_fuzz': plain_seeds(universe, '.wav'),
        'html_fuzz': plain_seeds(resource, '.html'),
    }


def write_changed(folder, seeds):
    """Writes only seeds that differ, so that a build that changed nothing touches nothing."""
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path) or read(path) != data:
            with open(path, 'wb') as out:
                out.write(data)
    for name in set(os.listdir(folder)) - set(seeds):
        os.remove(os.path.join(folder, name))


def copy_saves(folder):
    slots = {'game_' + name: read(os.path.join(folder, name))
             for name in sorted(os.listdir(folder)) if re.fullmatch(r'savegame\d+\.sav', name)}
    options = os.path.join(folder, 'multiplayer.sav')
    if not slots or not os.path.exists(options):
        sys.exit('content_seeds.py: %s holds no slot file or no multiplayer.sav' % folder)
    write_corpus('savegame_fuzz', slots)
    write_corpus('mpoptions_fuzz', {'game_multiplayer.sav': read(options)})


def main(arguments):
    if len(arguments) == 2 and arguments[0] == '--saves':
        copy_saves(arguments[1])
        return
    if len(arguments) != 3:
        sys.exit(__doc__)
    universe, databases, out = arguments
    for target, seeds in content_seeds(universe, databases).items():
        if not seeds:
            sys.exit('content_seeds.py: no seeds for %s in %s' % (target, universe))
        write_changed(os.path.join(out, target), seeds)


if __name__ == '__main__':
    main(sys.argv[1:])
