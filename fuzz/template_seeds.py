#!/usr/bin/env python3
"""Writes the seed inputs of template_fuzz into corpus/template_fuzz/.

The first byte picks the class: 0 qiSim, 1 qcShip, 2 qcExplosion, 3 qcShockwave,
4 qcBeam, 5 qcInertSim, 6 qcCargoPod, 7 qcTimedWaypoint. A line of "%%" starts the reactor explosion's template."""
from seed_corpus import write_corpus

SHIP = ("type=T_Fighter\nhit_points=40\narmour=5\nwidth=10\nheight=5\nlength=20\n"
        "acceleration=(0,0,100)\nspeed=(1,2,500)\nyaw_rate=-90\npitch_rate=90\nroll_rate=180\n"
        "yaw_accel=45\npitch_accel=45\nroll_accel=90\nturn_rate_boost=0.5\nvelocity=(0,0,50)\n")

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
}

if __name__ == "__main__":
    write_corpus("template_fuzz", SEEDS)
