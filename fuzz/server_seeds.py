#!/usr/bin/env python3
"""Writes the seed inputs of server_fuzz into corpus/server_fuzz/."""
import struct

from seed_corpus import write_corpus


# Message ids in the order the target numbers them (ascending).
IDS = [0xF0065, 0xF0066, 0xF0069, 0xF006A, 0xF006B, 0xF006C, 0xF006D, 0xF00C8, 0xF00C9, 0xF00CA, 0xF00CB,
       0xF00CC, 0xF00CD, 0xF00CE, 0xF00CF, 0xF00D0, 0xF00D1, 0xF00D2, 0xF00D3, 0xF00D4, 0xF00D5]
MESSAGE, TICK, REJOIN, REJECT, GAME, WORLD = range(6)
# Game messages the target builds, and world events.
CREATE, DESTROY, UPDATE, COLLISION, FIRE, RESEND, USER, BROADCAST, TEAM = range(9)
MOVE, RESPAWN, COLLIDE, DESTROY_SIM, DELETE_SIM = range(5)
# Picks of ids: player 2's sim 1 with the ship template, player 3's likewise,
# the world's moving sim, its sim at rest.
OWN_2, OWN_3, MOVING, AT_REST = 60, 160, 1, 5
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


def game(player, kind, pick, body=b"", other=0):
    """other picks the second id (of fire and resends) and stamps the message."""
    return bytes([GAME * 3 + player, kind + 9 * other, pick, len(body)]) + body


def world(event, pick):
    return bytes([WORLD * 3, event, pick])


def bits(*flags_and_bytes):
    """Packs flags (bools) and byte strings bit by bit, low bit first."""
    out, count = [], 0
    for item in flags_and_bytes:
        for bit in ([item] if isinstance(item, bool) else [b >> i & 1 for b in item for i in range(8)]):
            if count % 8 == 0:
                out.append(0)
            out[-1] |= bit << (count % 8)
            count += 1
    return bytes(out)


# A sim's create packet named "ship", then an update packet with nothing new.
SHIP = struct.pack("<3d4f3f3f", 10, 20, 30, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0) + text("ship") + b"\0"
POSITION = bits(False, False, True, struct.pack("<3d", 70, 0, 0), False)
COLLISION_PACKET = struct.pack("<4f3f3f9fI3d3f", 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
                               0x02000001, 0, 0, 0, 1, 0, 0)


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
    "world": states(IN_GAME, IN_GAME)
    + game(0, CREATE, OWN_2, SHIP) + game(1, CREATE, OWN_3, SHIP) + tick(0, 1)
    + world(MOVE, MOVING) + world(RESPAWN, OWN_2) + world(COLLIDE, MOVING) + tick(0, 1)
    + game(0, UPDATE, OWN_2, POSITION) + game(1, UPDATE, OWN_2, POSITION)
    + game(0, COLLISION, MOVING, COLLISION_PACKET) + game(1, COLLISION, OWN_2, COLLISION_PACKET)
    + game(0, FIRE, OWN_2, b"gun") + game(1, FIRE, OWN_2, b"gun")
    + game(0, RESEND, 0, other=MOVING) + game(0, RESEND, 0, other=AT_REST) + tick(0, 1)
    + world(DESTROY_SIM, MOVING) + world(DELETE_SIM, AT_REST) + tick(0, 1)
    + game(1, DESTROY, OWN_2) + game(0, DESTROY, OWN_2) + tick(0, 1),
    "relay": states(IN_GAME, LOADING) + game(0, CREATE, OWN_2, SHIP) + tick(0, 1)
    + game(0, USER, OWN_2, b"data") + game(1, USER, MOVING, b"loading") + game(0, BROADCAST, OWN_2, b"hello")
    + game(0, TEAM, OWN_2, b"red") + game(1, BROADCAST, OWN_2, b"forged") + tick(0, 1),
    "rejects": states(AWAITING_INFO, IN_GAME) + bytes([REJECT * 3 + 0, 0, REJECT * 3 + 0, 0])
    + tick(0, 1) + bytes([REJOIN * 3 + 1, 0]) + tick(1, 100),
}


def main():
    write_corpus("server_fuzz", SEEDS)


if __name__ == "__main__":
    main()
