#!/usr/bin/env python3
"""Writes the scene demo's generated content, as the demo reads it, into the corpora of its readers."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'content', 'demo'))
import generate  # noqa: E402

# Generated file -> the targets whose readers it goes through.
SEEDS = {
    'tarn.ini': ['ini_fuzz'],
    'configs/default.ini': ['ini_fuzz', 'scheme_fuzz'],
    'configs/keyboard_only.ini': ['scheme_fuzz'],
    'text/gui.csv': ['csv_fuzz'],
    'headless.events': ['eventscript_fuzz'],
    generate.SCENE + '.lws': ['lws_fuzz'],
    generate.MODEL: ['tmo_fuzz', 'model_render_fuzz'],
    'fonts/ocrb_10pt.frf': ['font_fuzz'],
    'images/backdrop.lbm': ['ilbm_fuzz', 'texture_fuzz'],
    'scenes/hull.lbm': ['ilbm_fuzz', 'texture_fuzz'],
}


def main():
    content = generate.content()
    for path, targets in SEEDS.items():
        for target in targets:
            name = 'demo_' + path.replace('/', '_')
            with open(os.path.join(HERE, 'corpus', target, name), 'wb') as out:
                out.write(content[path])


if __name__ == '__main__':
    main()
