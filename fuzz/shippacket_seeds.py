#!/usr/bin/env python3
"""Writes the seed inputs of shippacket_fuzz into corpus/shippacket_fuzz/."""
from seed_corpus import write_corpus
from simpacket_seeds import Bits

# The first byte: role index (bits 0-1: roles 1, 2, 4, 8), a server session
# (bit 2), a create packet first (bit 3), the player's pilot (bit 4), a
# power-up (bit 5) that is a bomb (bit 6).
ROLE_1, ROLE_2, ROLE_4, ROLE_8 = range(4)
SERVER, CREATE, PLAYER, POWER_UP, BOMB = 4, 8, 16, 32, 64


def engine_update(bits):
    bits.bit(1).floats(1, 2, 3).bit(1).floats(0, 0.5, 0)
    bits.bit(1).doubles(10, 20, 30).bit(1).floats(1, 0, 0, 0)
    return bits


def yoke(bits, throttle=0.5, demands=(0.25, -0.5, 0.75)):
    return bits.bit(1).floats(throttle).bit(1).bit(1).bit(1).floats(*demands)


def status(bits, code, name):
    return bits.bit(1).u32(code).bit(1).string(name)


def client_update(mode=4, self_killed=0):
    bits = Bits().floats(0.5)
    engine_update(bits)
    yoke(bits)
    status(bits, mode, "beacon")
    return bits.raw(bytes([self_killed]))


def server_update(bot):
    bits = Bits().floats(300)
    if not bot:
        bits.floats(0.5)
    yoke(bits, 0.25)
    status(bits, 2, "beacon")
    if bot:
        status(bits, 4, "beacon")
    return engine_update(bits)


def sim_create(name):
    bits = Bits().doubles(0, 0, 0).floats(1, 0, 0, 0).floats(0, 0, 0).floats(0, 0, 0).string(name)
    return bits.string("").raw(bytes([0, 1, 0]))


def power_up_create():
    bits = sim_create("powerup").floats(60).raw(bytes([1]))
    return engine_update(bits)


def create(update, power_ups):
    bits = sim_create("sample").bit(1).bit(1).floats(0.8).u32(len(power_ups))
    for name, mount in power_ups:
        bits.string(name).bit(mount)
    return bits.raw(update.data())


POWER_UPS = [("ini:/subsims/slug", 1), ("ini:/subsims/crew", 0), ("ini:/subsims/slug", 0)]

SEEDS = {
    "client_to_server": bytes([ROLE_8 | SERVER]) + client_update().data(),
    "self_killed": bytes([ROLE_8 | SERVER]) + client_update(7, 1).data(),
    "server_to_client": bytes([ROLE_2]) + server_update(False).data(),
    "bot_to_client": bytes([ROLE_4]) + server_update(True).data(),
    "own_ship": bytes([ROLE_1 | PLAYER]) + server_update(False).data(),
    "create_on_client": bytes([ROLE_2 | CREATE]) + create(server_update(False), POWER_UPS).data(),
    "create_on_server": bytes([ROLE_8 | SERVER | CREATE]) + create(client_update(), POWER_UPS).data(),
    "power_up_on_client": bytes([ROLE_4 | POWER_UP | CREATE]) + power_up_create().data(),
    "bomb_on_client": bytes([ROLE_4 | POWER_UP | BOMB | CREATE]) + power_up_create().data(),
}


def main():
    write_corpus("shippacket_fuzz", SEEDS)


if __name__ == "__main__":
    main()
