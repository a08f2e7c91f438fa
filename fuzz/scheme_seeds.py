#!/usr/bin/env python3
"""Writes small input schemes of the conflicting shape into corpus/scheme_fuzz/:
many commands binding the same inputs with more and fewer modifiers, so that
each command silences some of the others."""
from seed_corpus import write_corpus

MODIFIERS = ["", " , Ctrl", " , Ctrl , Alt", " , Shift1", " , Inverse"]


def conflicting(commands, keys, shift_sections=False):
    lines = []
    for i in range(commands):
        name = "shift%d" % (1 + i % 4) if shift_sections and i % 5 == 0 else "Command%d" % i
        lines.append("[%s]" % name)
        for k in range(keys):
            key = "ABCD"[(i + k) % 4]
            lines.append("Keyboard , %s%s" % (key, MODIFIERS[(i + k) % len(MODIFIERS)]))
    return ("\r\n".join(lines) + "\r\n").encode()


seeds = {
    "conflicting_pairs": conflicting(6, 2),
    "conflicting_four_keys": conflicting(24, 4),
    "conflicting_shift_commands": conflicting(20, 3, shift_sections=True),
    # A command repeated: its second section's bindings replace the first's.
    "conflicting_repeated": conflicting(8, 2) + conflicting(8, 1),
}
write_corpus("scheme_fuzz", seeds)
