"""Writes a fuzz target's seed inputs into its corpus folder; the archive's
forms of a 32-bit number and a string, big-endian, for seeds that need them."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_corpus(target, seeds, folder=None):
    """seeds maps file names to bytes; folder defaults to the target's corpus."""
    folder = folder or os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def u32(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def string(text):
    if not text:
        return u32(0)
    return u32((len(text) + 1) | 0x80000000) + text.encode() + b"\0"
