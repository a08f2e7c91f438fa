#!/usr/bin/env python3
"""Writes the seed inputs of client_session_fuzz into corpus/client_session_fuzz/."""
import struct

from seed_corpus import write_corpus


WIRE, DEVICE, TICK, CALL = range(4)
SERVER = 1


def text(value):
    if not value:
        return struct.pack("<I", 0)
    data = value.encode("latin-1")
    return struct.pack("<I", 0x80000000 | (len(data) + 1)) + data + b"\0"


def header(sender):
    return struct.pack("<BI", 0, sender)


def pick(message_id):
    """The byte the target turns into the message id."""
    if message_id < 0xF00C8:
        return message_id - 0xF0065
    return 0x80 + (message_id - 0xF00C8 - 0x80) % 14


def wire(message_id, body, player=SERVER):
    assert len(body) < 256
    return bytes([WIRE, player, pick(message_id), len(body)]) + body


def join(uid=5):
    return bytes([DEVICE, 0, uid])


SEND_CLIENT_INFO = wire(0xF0065, header(7))
WORLD_INFO = wire(0xF006B, header(7) + text("arena") + text("dogfight") + struct.pack("<IB", 17, 1))
PING = wire(0xF006C, header(1) + struct.pack("<IIB", 100, 0, 3))
ANSWER = wire(0xF006C, header(0) + struct.pack("<IIB", 0, 5, 3))
END_GAME = wire(0xF00CE, header(7) + b"\0" + text("dogfight") + text("arena") + text("red"))
REJECTED = wire(0xF0069, header(7) + text("full"))
TICKS = bytes([TICK] * 4)

SEEDS = {
    "handshake": join() + SEND_CLIENT_INFO + bytes([TICK]) + WORLD_INFO + TICKS + PING + ANSWER + TICKS + END_GAME
    + bytes([TICK]),
    "rejected": join() + SEND_CLIENT_INFO + REJECTED + TICKS,
    "other_version": join() + wire(0xF006B, header(7) + text("a") + text("b") + struct.pack("<IB", 16, 0)) + TICKS,
    "session_lost": join() + WORLD_INFO + bytes([TICK, DEVICE, 2, TICK, CALL, 2]) + join() + WORLD_INFO + TICKS,
}


def main():
    write_corpus("client_session_fuzz", SEEDS)


if __name__ == "__main__":
    main()
