#!/usr/bin/env python3
"""Writes the hostile seed inputs of zip_fuzz into corpus/zip_fuzz/.

bomb.zip: one member of zeros just past the largest size a member may unpack
to (the LZO file's cap, 256 MiB), deflated as far as deflate goes, so that
its size and not its ratio is what the reader refuses.
overlap.zip: one small deflated member named by a thousand directory entries
that all point at its local header.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CAP = 256 << 20


def deflated_zeros(count):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = bytes(1 << 20)
    crc = 0
    parts = []
    left = count
    while left:
        piece = chunk[:min(left, len(chunk))]
        crc = zlib.crc32(piece, crc)
        parts.append(packer.compress(piece))
        left -= len(piece)
    parts.append(packer.flush())
    return b"".join(parts), crc


def archive(name, data, crc, size, entries):
    """One deflated member, then entries directory entries that all point at
    its local header, the first under its own name."""
    common = struct.pack("<HHIIII", 0, 8, 0, crc, len(data), size)
    local = struct.pack("<IH", 0x04034B50, 20) + common + struct.pack("<HH", len(name), 0) + name + data
    directory = b""
    for i in range(entries):
        entry_name = name if i == 0 else (b"c%d" % i).ljust(len(name), b"_")
        directory += struct.pack("<IHH", 0x02014B50, 20, 20) + common
        directory += struct.pack("<HHHHHII", len(entry_name), 0, 0, 0, 0, 0, 0) + entry_name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, len(directory), len(local), 0)
    return local + directory + end


def main():
    folder = os.path.join(HERE, "corpus", "zip_fuzz")
    os.makedirs(folder, exist_ok=True)
    size = CAP + 2
    data, crc = deflated_zeros(size)
    with open(os.path.join(folder, "bomb.zip"), "wb") as out:
        out.write(archive(b"zeros.bin", data, crc, size, 1))
    text = b"a member that a thousand entries name\r\n" * 20
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = packer.compress(text) + packer.flush()
    with open(os.path.join(folder, "overlap.zip"), "wb") as out:
        out.write(archive(b"shared.txt", data, zlib.crc32(text), len(text), 1000))


if __name__ == "__main__":
    main()
