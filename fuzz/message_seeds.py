#!/usr/bin/env python3
"""Writes the seed inputs of message_fuzz into corpus/message_fuzz/."""
import struct

from seed_corpus import write_corpus


def string(text):
    if not text:
        return struct.pack("<I", 0)
    return struct.pack("<I", (len(text) + 1) | 0x80000000) + text.encode() + b"\0"


def row(name, team, score, flags, died):
    return string(name) + string(team) + struct.pack("<hBB", score, flags, died)


def message(id, fields, stamp=True):
    # Family and id bytes, then the header: sender player, sender id.
    head = bytes([0, id & 0xFF, 0]) + struct.pack("<I", 0x01000005)
    return head + (struct.pack("<f", 1.5) if stamp else b"") + fields


PACKET = struct.pack("<I", 2) + b"\x49\x12"

SEEDS = {
    "client_info.bin": message(0xF0066, struct.pack("<I", 17) + string("Archer"), False),
    "world_info.bin": message(0xF006B, string("arena") + string("dm") + struct.pack("<I", 17) + b"\2", False),
    "ping.bin": message(0xF006C, struct.pack("<IIB", 1000, 20, 9), False),
    "end_game.bin": message(0xF00CE, b"\2" + row("Archer", "red", -7, 2, 1) + row("b", "", 300, 0, 255)
                            + string("ctf") + string("canyon") + string("red"), False),
    "create_sim.bin": message(0xF00C8, string("t") + b"\1" + PACKET),
    "update_sim.bin": message(0xF00CA, PACKET + struct.pack("<f", 0.125) + b"\1"),
    "broadcast_team.bin": message(0xF00D1, string("a") + string("blue") + struct.pack("<I", 3)),
    "fire.bin": message(0xF00D2, string("gun") + struct.pack("<I", 5) + string("")),
    "scores.bin": message(0xF00D5, b"\1" + row("Archer", "red", -7, 2, 1) + string("blue")),
    "wide_string.bin": message(0xF0069, struct.pack("<I", 3) + "hi\0".encode("utf-16-le"), False),
    "huge_string.bin": message(0xF0069, struct.pack("<I", 0x7FFFFFFF) + b"ab", False),
    "rows_beyond.bin": message(0xF00D5, b"\xff"),
    "device_leave.bin": bytes([1, 0x03, 0]) + struct.pack("<I", 1) + b"\2",
}


def main():
    write_corpus("message_fuzz", SEEDS)


if __name__ == "__main__":
    main()
