#!/usr/bin/env python3
"""Writes the seed inputs of preset_fuzz into corpus/preset_fuzz/: four bytes
(ship type, preset, third party's share; flags: the fighters, salvo fire,
removing the fighters, avatars), then a preset, a ship template, an upgrade
and the launchers' magazine bytes, split by lines of "%%"."""
from seed_corpus import write_corpus

PRESET = """[Priority]
heatsink=ini:/sims/systems/fighter_heat_sink
drive=ini:/sims/systems/fighter_drive
thrusters=ini:/sims/systems/fighter_thrusters
passive_sensors=ini:/sims/systems/fighter_sensor
lds=ini:/sims/systems/fighter_lds_drive
light_cannon_mount=ini:/subsims/weapons/fighter_cannon
dogfight=ini:/subsims/weapons/fighter_seeker_magazine
flare=ini:/subsims/weapons/fighter_countermeasure_magazine
turret_fighter_cannon_mount=ini:/subsims/weapons/fighter_cannon
[Upgrades]
heatsink=ini:/upgrades/fuzzed
ship=ini:/upgrades/fuzzed
[Mix]
player_missiles=dogfight
player_missiles=flare
fighter_missiles=dogfight
[Pylon]
mountable_weapons=ini:/subsims/weapons/fighter_cannon
"""

SHIP = """[Class]
name=qcShip
[Properties]
cargo_space=4
[Subsims]
template[0]=ini:/subsims/weapons/fighter_cannon
template[1]=ini:/subsims/weapons/fighter_launcher
template[2]=ini:/subsims/weapons/fighter_seeker_magazine
template[3]=ini:/subsims/weapons/fighter_seeker_magazine
template[4]=ini:/subsims/weapons/drone_slug_thrower
template[5]=ini:/subsims/weapons/drone_slug_thrower
template[6]=ini:/subsims/mountpoints/dock_on_turret
template[7]=ini:/subsims/mountpoints/pylon_mount
template[8]=ini:/sims/systems/fighter_heat_sink
template[9]=ini:/subsims/weapons/fighter_countermeasure_magazine
template[10]=ini:/subsims/weapons/fighter_countermeasure_magazine
null[7]=pylon1
"""

UPGRADE = """[Class]
name=qiShipSystem
[Properties]
hit_points=*2
max_ammo_count=+2
"""


def seed(ship, preset, share, flags, parts):
    return bytes([ship, preset, share, flags]) + "\n%%\n".join(parts).encode()


write_corpus("preset_fuzz", {
    "tug_standard": seed(1, 0, 64, 3, [PRESET, SHIP, UPGRADE, "\x01\x02\x01\x03\x01\x05"]),
    "corvette_salvo_removed": seed(3, 1, 200, 31, [PRESET, SHIP, UPGRADE, "\x01\x02\x01\x02\x09\x0a"]),
    "missing_entry": seed(0, 2, 0, 1, [PRESET, SHIP.replace("template[3]=", "template[3]=ini:/no/such\n;"),
                                       "", "\x01\xff"]),
    "huge_counts": seed(4, 3, 255, 6, [PRESET, SHIP, UPGRADE.replace("+2", "+2147483600"), "\x01\x02\x01\x03"]),
    "empty": seed(2, 0, 0, 0, ["", "", "", ""]),
})
