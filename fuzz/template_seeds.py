#!/usr/bin/env python3
"""Writes the seed inputs of template_fuzz into corpus/template_fuzz/.

The first byte picks the class: 0 qiSim, 1 qcShip, 2 qcExplosion, 3 qcShockwave,
4 qcBeam, 5 qcInertSim, 6 qcCargoPod, 7 qcTimedWaypoint, 8 qcBullet, 9 qcRocket,
10 qcCounterMeasure, 11 qcMissile, 12 qcMine, 13 qcLDSIMissile, 14 qcSimTrackingMissile,
15 qcRemoteMissile, 16 qcTurretShip (docked on the gunship), 17 qcDolly, 18 qcAlienSwarm. The gunship's weapons fire the fuzzed template. A line of "%%" starts
the reactor explosion's template."""
from seed_corpus import write_corpus

SHIP = ("type=T_Fighter\nhit_points=40\narmour=5\nwidth=10\nheight=5\nlength=20\n"
        "acceleration=(0,0,100)\nspeed=(1,2,500)\nyaw_rate=-90\npitch_rate=90\nroll_rate=180\n"
        "yaw_accel=45\npitch_accel=45\nroll_accel=90\nturn_rate_boost=0.5\nvelocity=(0,0,50)\n")

MISSILE = ("hit_points=10\nwidth=0.5\nheight=0.5\nlength=3\nacceleration=(60,60,300)\n"
           "speed=(100,100,900)\nyaw_rate=120\npitch_rate=120\nroll_rate=180\nyaw_accel=400\n"
           "pitch_accel=400\nroll_accel=600\narm_time=0.5\nlifetime=20\ndamage=400\npenetration=10\n"
           "sensor_radius=3000\n")

SEEDS = {
    "probe.txt": b"\0type=\"T_Probe\"\nhit_points=10\nradius=2\nmass=1\nvelocity=(0,0,-5)\n",
    "station.txt": b"\0type=T_Station\nhit_points=5\nradius=30\nmass=1000\nno_shockwave=true\n",
    "indestructible.txt": b"\0hit_points=3\nindestructible=true\nmission_critical=true\n",
    "ship.txt": b"\1" + SHIP.encode(),
    "big_ship.txt": b"\1" + SHIP.replace("length=20", "length=200").encode()
    + b"\n%%\ninitial_damage_rate=50\nfront_depth=0.2\nlifetime=1\n",
    "not_finite.txt": b"\1width=nan\nheight=inf\nlength=1\n",
    "explosion.txt": b"\2radius=20\n",
    "shockwave.txt": b"\3final_radius=40\nlifetime=0.5\ninitial_damage_rate=100\nfront_depth=0.5\n",
    "no_lifetime.txt": b"\3final_radius=40\nlifetime=0\n",
    "beam.txt": b"\4length=100\npenetration=3\ndamage_rate=20\nantimatter_based=true\n",
    "children.txt": b"\0hit_points=1\nradius=40\n[Children]\ntemplate=ini:/sims/fuzzed\n",
    "inert.txt": b"\5hit_points=20\nwidth=-4\nheight=4\nlength=8\nvelocity=(0,0,5)\n",
    "immobile.txt": b"\5width=100\nheight=100\nlength=100\nimmobile=1\n",
    "inert_not_finite.txt": b"\5width=1e15\nheight=1e15\nlength=1e15\n",
    "cargo_pod.txt": b"\6" + SHIP.replace("T_Fighter", "T_CargoPod").encode() + b"cargo=412\n",
    "waypoint.txt": b"\7hit_points=1\n",
    "cargo_pod_huge.txt": b"\6width=1e15\nheight=1\nlength=1\n",
    "bullet.txt": b"\10damage=25\npenetration=4\nspeed=1000\nlifetime=2\nlength=40\nhalf_time=2\n",
    "slow_bullet.txt": b"\10damage=25\nspeed=0\nlifetime=-1\nlength=0\nhalf_time=0\n",
    "rocket.txt": b"\11mass=0.5\nradius=1.5\ndamage=120\nspeed=200\nlifetime=6\nacceleration=600\n",
    "flare.txt": b"\12mass=0.2\nradius=2\nspeed=60\nlifetime=8\nengage_time=2\n",
    "missile.txt": b"\13" + MISSILE.encode() + b"explode_radius=50\nblast_radius=150\n",
    "mine.txt": b"\14" + MISSILE.encode() + b"proximity=true\nexplode_radius=40\nlifetime=-1\n",
    "ldsi.txt": b"\15" + MISSILE.encode() + b"explode_radius=200\nfield_radius=5000\nfield_life_time=30\n",
    "seeker.txt": b"\16" + MISSILE.encode() + b"level=0.5\nexplode_radius=0\n",
    "remote_missile.txt": b"\17" + SHIP.replace("T_Fighter", "T_Missile").encode()
    + b"damage=300\nblast_radius=100\nlifetime=10\n",
    "turret_platform.txt": b"\20" + SHIP.encode() + b"max_heading_velocity=90\ndocking_priority=-1\n",
    "turret_platform_host.txt": b"\20" + SHIP.encode() + b"max_heading_velocity=1e30\ndocking_priority=5\n",
    "turret_platform_reversed.txt": b"\20max_heading_velocity=-45\nhit_points=5\n",
    "dolly.txt": b"\21velocity=(0,0,5)\n",
    "swarm.txt": b"\22" + SHIP.replace("T_Fighter", "T_Alien").encode() + b"radius=50\n",
    "huge_swarm.txt": b"\22" + SHIP.encode() + b"radius=3e38\n",
}

if __name__ == "__main__":
    write_corpus("template_fuzz", SEEDS)
