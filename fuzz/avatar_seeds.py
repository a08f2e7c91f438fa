#!/usr/bin/env python3
"""Writes the seed inputs of avatar_fuzz into corpus/avatar_fuzz/.

The first byte picks the class: 0 qcStarfieldAvatar, 1 qcPlanetAvatar, 2 qcSunAvatar, 3 qcNebulaAvatar,
4 qcAsteroidAvatar, 5 qcCockpitAvatar, 6 qcWaypointAvatar, 7 qcPlanetsAvatar, 8 qcMovieAvatar,
9 qcSignAvatar, 10 qcLDAAvatar, 11 qcCapsuleEntryBlankAvatar, 12 qcCapsuleSpaceAvatar, 13 qcCapsuleEffectNode.
A line of "%%" starts the planet looks ("ini:/planets")."""
from seed_corpus import write_corpus

LOOKS = (b"\n%%\natmosphere_height=2.5\ndetail_switch[]=10\ndetail_switch[]=40\ndetail_switch[]=100\n"
         b"planet_models[]=model:/none\ncolours[]=(255,0,128)\nmax_rings=3\nrings_prob=0.5\n")

SEEDS = {
    "stars.txt": b"\0bright_star_count=500\ndim_star_count=3000\nhigh_quality=1\ntint=(1,0.9,0.8)\nseed=5\n",
    "huge_stars.txt": b"\0bright_star_count=2147483647\ndim_star_count=-2147483648\nhigh_quality=1\n",
    "odd_tint.txt": b"\0bright_star_count=50\ntint=(nan,inf,-1)\n",
    "planet.txt": b"\1" + LOOKS,
    "turning_planet.txt": b"\x013rfts_mode=1" + LOOKS,
    "bad_switches.txt": b"\1\n%%\ndetail_switch[]=nan\ndetail_switch[]=-inf\natmosphere_height=1e38\n",
    "sun.txt": b"\2" + LOOKS,
    "nebula.txt": b"\3url=model:/nebula\n",
    "nebula_elsewhere.txt": b"\3url=lws:/../../etc\n",
    "asteroid.txt": b"\4",
    "cockpit.txt": b"\5",
    "waypoint.txt": b"\6",
    "planets.txt": b"\7" + LOOKS,
    "movie.txt": b"\x08url=texture:/images/sfx/explosion\nframe_count=16\n",
    "long_movie.txt": b"\x08url=%s%s%s%n\nframe_count=1000\n",
    "sign.txt": b"\x09texture=sign_on\ntexture_2=sign_off\nfps=0.5\n",
    "odd_sign.txt": b"\x09texture=../../etc\nfps=nan\n",
    "flash.txt": b"\x0a",
    "disc.txt": b"\x0bsound_url=ini:/audio/sfx/capsule_entry\nsound_tunnel_url=ini:/audio/sfx/capsule_tunnel\n",
    "odd_disc.txt": b"\x0bsound_url=%s%n\nfeedback_url=ini:/../../etc\nsound_tunnel_url=\n",
    "tunnel.txt": b"\x0c",
    "wrapper.txt": b"\x0d",
}

if __name__ == "__main__":
    write_corpus("avatar_fuzz", SEEDS)
