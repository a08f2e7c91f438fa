#!/usr/bin/env python3
"""Writes the seed inputs of simpacket_fuzz into corpus/simpacket_fuzz/."""
import struct

from seed_corpus import write_corpus


# Readers, picked by the first byte.
CREATE, UPDATE, PROXY_UPDATE, COLLISION, MESSAGE = range(5)


class Bits:
    """Bits in stream order: bit n is bit n % 8 of byte n // 8."""

    def __init__(self):
        self.bits = []

    def bit(self, value):
        self.bits.append(1 if value else 0)
        return self

    def raw(self, data):
        for byte in data:
            for k in range(8):
                self.bit((byte >> k) & 1)
        return self

    def floats(self, *values):
        return self.raw(struct.pack("<%df" % len(values), *values))

    def doubles(self, *values):
        return self.raw(struct.pack("<%dd" % len(values), *values))

    def u32(self, value):
        return self.raw(struct.pack("<I", value))

    def string(self, text):
        if not text:
            return self.u32(0)
        return self.u32((len(text) + 1) | 0x80000000).raw(text.encode() + b"\0")

    def data(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for n, value in enumerate(self.bits):
            out[n // 8] |= value << (n % 8)
        return bytes(out)


def create_packet():
    return (Bits().doubles(1e7, -2.5, 3).floats(1, 0, 0, 0).floats(1, 2, 3).floats(0, 0.5, 0)
            .string("wren"))


def update_packet(bits, position):
    bits.bit(1).floats(1, 2, 3).bit(1).floats(0, 0.5, 0)
    bits.bit(1).doubles(*position) if position else bits.bit(0)
    return bits.bit(1).floats(0.6, 0, 0.8, 0)


def collision_packet():
    return (Bits().floats(1, 0, 0, 0).floats(0, 2, 0).floats(0, 0, 0).floats(1, 0, 0, 0, 1, 0, 0, 0, 1)
            .u32(0x01000005).doubles(4, 5, 6).floats(1, 0, 0))


def message(index, fields):
    # Header: sender player, sender id, then the time stamp.
    head = Bits().raw(b"\0").u32(0x01000005).floats(1.5)
    return bytes([MESSAGE, index]) + head.data() + fields


def packet_field(bits):
    data = bits.data()
    return struct.pack("<I", len(data)) + data


SEEDS = {
    "create.bin": bytes([CREATE]) + create_packet().data(),
    "update_full.bin": bytes([UPDATE]) + update_packet(Bits(), (5, 6, 7)).data(),
    "update_resting.bin": bytes([UPDATE]) + Bits().bit(0).bit(0).bit(0).bit(0).data(),
    "proxy_update.bin": bytes([PROXY_UPDATE]) + update_packet(Bits(), (5, 6, 7)).data(),
    "proxy_update_no_position.bin": bytes([PROXY_UPDATE]) + update_packet(Bits(), None).data(),
    "collision.bin": bytes([COLLISION]) + collision_packet().data(),
    "truncated_collision.bin": bytes([COLLISION]) + collision_packet().data()[:40],
    "message_create.bin": message(0, Bits().string("ini:/sims/ship").raw(b"\0").data()
                                  + packet_field(update_packet(create_packet(), (1, 2, 3)))),
    "message_update.bin": message(1, packet_field(update_packet(Bits(), (1, 2, 3)))
                                  + struct.pack("<f", 0.1) + b"\1"),
    "message_collision.bin": message(2, packet_field(collision_packet())),
    "message_respawn.bin": message(3, struct.pack("<3f", 1, 2, 3)),
    "message_huge_count.bin": message(2, struct.pack("<I", 0xFFFFFFF0) + b"\1\2\3"),
}


def main():
    write_corpus("simpacket_fuzz", SEEDS)


if __name__ == "__main__":
    main()
