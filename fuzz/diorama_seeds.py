#!/usr/bin/env python3
"""Writes the home base's rooms, as the universe ships them, into corpus/lws_fuzz/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'content', 'universe'))
import dioramas  # noqa: E402


def main():
    for room, _, _ in dioramas.ROOMS:
        with open(os.path.join(HERE, 'corpus', 'lws_fuzz', 'diorama_%s.lws' % room), 'w', newline='\r\n') as out:
            out.write(dioramas.scene(room))


if __name__ == '__main__':
    main()
