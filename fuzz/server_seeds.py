#!/usr/bin/env python3
"""Writes the seed inputs of server_fuzz into corpus/server_fuzz/."""
import struct

from seed_corpus import write_corpus


# Message ids in the order the target numbers them (ascending).
IDS = [0xF0065, 0xF0066, 0xF0069, 0xF006A, 0xF006B, 0xF006C, 0xF006D, 0xF00C8, 0xF00C9, 0xF00CA, 0xF00CB,
       0xF00CC, 0xF00CD, 0xF00CE, 0xF00CF, 0xF00D0, 0xF00D1, 0xF00D2, 0xF00D3, 0xF00D4, 0xF00D5]
MESSAGE, TICK, REJOIN, REJECT = range(4)
# Handshake states of the two clients, set by the first byte.
CONNECTED, AWAITING_INFO, LOADING, IN_GAME = 1, 2, 3, 4


def text(s):
    return struct.pack("<I", 0x80000000 | (len(s) + 1)) + s.encode() + b"\0" if s else struct.pack("<I", 0)


def header(sender):
    return struct.pack("<BI", 0, sender)


def message(player, message_id, body):
    return bytes([MESSAGE * 3 + player, IDS.index(message_id), len(body)]) + body


def tick(player, fifths):
    return bytes([TICK * 3 + player, fifths])


def states(first, second):
    return bytes([first + 6 * second])


SEEDS = {
    "handshake": states(CONNECTED, AWAITING_INFO) + tick(0, 1)
    + message(0, 0xF0066, header(0x02000009) + struct.pack("<I", 17) + text("wren"))
    + message(0, 0xF006D, header(0x02000009))
    + message(0, 0xF006A, header(0x02000009))
    + message(1, 0xF0066, header(0x03000009) + struct.pack("<I", 16) + text("hawk"))
    + tick(0, 1) + tick(0, 80) + tick(0, 80),
    "pings": states(IN_GAME, LOADING) + tick(0, 1)
    + message(0, 0xF006C, header(2) + struct.pack("<IIB", 5000, 0, 3))
    + message(1, 0xF006C, header(0) + struct.pack("<IIB", 100, 20, 1))
    + message(0, 0xF006C, header(0) + struct.pack("<IIB", 0xFFFFFF00, 0, 0)),
    "game": states(IN_GAME, LOADING)
    + message(0, 0xF00D0, header(0x02000001) + struct.pack("<fI", 1.0, 7) + text("hello"))
    + message(1, 0xF00D0, header(0x03000001) + struct.pack("<fI", 1.0, 7) + text("loading"))
    + message(0, 0xF00C9, header(0x02000001) + struct.pack("<f", 2.0))
    + message(0, 0xF00D3, header(0x02000001) + struct.pack("<fI", 2.0, 0x01000005))
    + message(0, 0xF00CF, header(0x02000001) + struct.pack("<ffff", 2.0, 1, 2, 3)),
    "rejects": states(AWAITING_INFO, IN_GAME) + bytes([REJECT * 3 + 0, 0, REJECT * 3 + 0, 0])
    + tick(0, 1) + bytes([REJOIN * 3 + 1, 0]) + tick(1, 100),
}


def main():
    write_corpus("server_fuzz", SEEDS)


if __name__ == "__main__":
    main()
