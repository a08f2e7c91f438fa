#!/usr/bin/env python3
"""Writes the generated seed inputs of archive_fuzz into corpus/archive_fuzz/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def nested(depth):
    # FuzzNode (class index 1) objects, each holding the next at its first
    # reference: object index, empty name, empty value, then the link.
    return b"".join(struct.pack(">IIII", 1, i, 0, 0) for i in range(1, depth + 1)) + struct.pack(">I", 0)


def main():
    folder = os.path.join(HERE, "corpus", "archive_fuzz")
    os.makedirs(folder, exist_ok=True)
    # Past the archive's nesting bound of 4,096.
    with open(os.path.join(folder, "nested.bin"), "wb") as out:
        out.write(nested(5000))


if __name__ == "__main__":
    main()
