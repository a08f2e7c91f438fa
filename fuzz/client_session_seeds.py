#!/usr/bin/env python3
"""Writes the seed inputs of client_session_fuzz into corpus/client_session_fuzz/."""
import struct

from seed_corpus import write_corpus


WIRE, DEVICE, TICK, CALL, GAME = range(5)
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

# Game messages over the small world: the target picks the sim ids, floats
# and packets from single bytes (a float byte below 0xF0 is a quarter-unit).
CREATE, UPDATE, COLLISION, DESTROY, DESTROY_PLAYER, RESPAWN, TEXT, USER, FIRE, PLAYER_ID, SCORES = range(11)
SHIP, ROCK = 0, 1


def game(kind, sim, rest=b"", player=SERVER, stamp=4):
    return bytes([GAME, player, sim, stamp, kind]) + rest


def packet(x, complete=1):
    """Position and velocity bytes, completeness, no changes, no cut."""
    return bytes([x, 8, 12, 4, complete, 0, 255])


def own_sim(call):
    return bytes([CALL, 7, call])


ADD_OWN, MOVE_OWN, REMOVE_OWN, DESTROY_OWN, COLLIDE_OWN, UPDATE_SERVER = range(6)
IN_GAME = join() + SEND_CLIENT_INFO + bytes([TICK]) + WORLD_INFO + TICKS

SEEDS = {
    "handshake": join() + SEND_CLIENT_INFO + bytes([TICK]) + WORLD_INFO + TICKS + PING + ANSWER + TICKS + END_GAME
    + bytes([TICK]),
    "rejected": join() + SEND_CLIENT_INFO + REJECTED + TICKS,
    "other_version": join() + wire(0xF006B, header(7) + text("a") + text("b") + struct.pack("<IB", 16, 0)) + TICKS,
    "session_lost": join() + WORLD_INFO + bytes([TICK, DEVICE, 2, TICK, CALL, 2]) + join() + WORLD_INFO + TICKS,
    "proxies": IN_GAME + game(CREATE, 0, bytes([SHIP, 1]) + packet(4)) + game(CREATE, 1, bytes([SHIP, 0]) + packet(8))
    + game(CREATE, 2, bytes([ROCK, 1]) + packet(12)) + game(CREATE, 0, bytes([SHIP, 1]) + packet(16))
    + game(UPDATE, 0, bytes([1, 0]) + packet(20, 0), stamp=8) + game(UPDATE, 0, bytes([1, 0]) + packet(24, 0), stamp=6)
    + game(COLLISION, 1, packet(4, 0)) + game(RESPAWN, 1, bytes([4, 4, 4])) + game(RESPAWN, 1, bytes([0xF3, 4, 4]))
    + game(DESTROY_PLAYER, 1, bytes([2])) + game(DESTROY, 0) + game(DESTROY, 2) + TICKS,
    "relay": IN_GAME + game(CREATE, 3, bytes([SHIP, 0]) + packet(4)) + game(TEXT, 3, bytes([1]))
    + game(USER, 3, bytes([9])) + game(USER, 0xFF, bytes([9])) + game(FIRE, 3, bytes([4]))
    + game(SCORES, 0, bytes([2, 5, 0, 1, 3, 0, 2])) + game(PLAYER_ID, 5) + TICKS,
    "own_sims": IN_GAME + own_sim(ADD_OWN) + own_sim(ADD_OWN) + own_sim(UPDATE_SERVER) + own_sim(MOVE_OWN)
    + bytes([8, 8, 8]) + own_sim(COLLIDE_OWN) + own_sim(UPDATE_SERVER) + game(PLAYER_ID, 0xD0)
    + bytes([CALL, 3, 0xD0, 1, CALL, 4, 1, 0xD0, 2, CALL, 5, 0xD0, 1, CALL, 6, 2]) + own_sim(UPDATE_SERVER)
    + own_sim(REMOVE_OWN) + own_sim(UPDATE_SERVER) + own_sim(DESTROY_OWN) + TICKS,
}


def main():
    write_corpus("client_session_fuzz", SEEDS)


if __name__ == "__main__":
    main()
