#!/usr/bin/env python3
"""Writes seed inputs of texture_fuzz into corpus/texture_fuzz/: pictures whose
header claims more texels than the device's largest texture holds.

An input is four bytes of settings (see texture_fuzz.cpp) and the picture."""
import struct

from seed_corpus import write_corpus

HIGH_QUALITY_MIPMAPS = bytes([0x41, 1, 0, 0])


def chunk(cid, data):
    return cid + struct.pack('>I', len(data)) + data + (b'\0' if len(data) % 2 else b'')


def packed_ilbm(width, height, rows):
    """An 8-plane ILBM at the format's 64:1 limit: each run of 128 bytes packs
    into 2. Only the first rows are written, as a fuzzed file may stop early."""
    bmhd = struct.pack('>HHhhBBBBHBBhh', width, height, 0, 0, 8, 0, 1, 0, 0, 1, 1, width, height)
    row_bytes = (width + 15) // 16 * 2
    plane_row = bytes([0x81, 0x55]) * (row_bytes // 128)
    if row_bytes % 128:
        plane_row += bytes([257 - row_bytes % 128, 0x55])
    body = plane_row * 8 * rows
    form = b'ILBM' + chunk(b'BMHD', bmhd) + chunk(b'CMAP', bytes(range(256)) * 3) + chunk(b'BODY', body)
    return b'FORM' + struct.pack('>I', len(form)) + form


def bmp_header(width, height):
    """A 24-bit BMP whose header alone claims the size."""
    row = (width * 3 + 3) & ~3
    return (b'BM' + struct.pack('<IHHIIiiHHIIiiII', 54 + row * height, 0, 0, 54, 40, width, height, 1, 24, 0,
                                row * height, 2835, 2835, 0, 0))


def main():
    write_corpus('texture_fuzz', {
        'ilbm_16384_packed_rows': HIGH_QUALITY_MIPMAPS + packed_ilbm(16384, 16384, 4),
        'ilbm_4097_wide': HIGH_QUALITY_MIPMAPS + packed_ilbm(4097, 2, 2),
        'bmp_4097_high': HIGH_QUALITY_MIPMAPS + bmp_header(8, 4097),
    })


if __name__ == '__main__':
    main()
