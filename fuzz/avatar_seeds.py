#!/usr/bin/env python3
"""Writes the seed inputs of avatar_fuzz into corpus/avatar_fuzz/.

The first byte picks the class: 0 qcStarfieldAvatar, 1 qcPlanetAvatar, 2 qcSunAvatar, 3 qcNebulaAvatar,
4 qcAsteroidAvatar, 5 qcCockpitAvatar, 6 qcWaypointAvatar, 7 qcPlanetsAvatar, 8 qcMovieAvatar,
9 qcSignAvatar, 10 qcLDAAvatar, 11 the space dust (qcTeleportDynamics drawn by qcCornflakeDraw), 12 qcCloudAvatar,
13 qcBeamAvatar, 14 qcMissileTrailAvatar, 15 qcFlameConeAvatar, 16 qcShockwaveAvatar, 17 qcAlienSwarmAvatar,
18 qcElectricEffectAvatar, 19 qcCapsuleEntryBlankAvatar, 20 qcCapsuleSpaceAvatar,
21 qcCapsuleEffectNode. A line of "%%" starts the planet looks ("ini:/planets"); the swarm and the electric
effect take three more such parts, the templates of their dynamics, draw and emitter."""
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
    "dust.txt": b"\x0bmin_birth_rate=80\nmax_birth_rate=120\nmax_particles=1560\n",
    "dust_past_the_pool.txt": b"\x0bmin_birth_rate=1e30\nmax_birth_rate=inf\nmax_particles=2147483647\n",
    "odd_dust.txt": b"\x0bmin_birth_rate=nan\nmax_birth_rate=-5\nmax_particles=-1\n",
    "cloud.txt": b"\x0cfar_distance=30000\ntexture=texture:/images/sfx/cloud\ncolour=(0.7,0.3,0.1)\ndensity=0.8\n",
    "odd_cloud.txt": b"\x0cfar_distance=nan\ndensity=inf\ncolour=(nan,inf,-1)\n",
    "flat_cloud.txt": b"\x0cfar_distance=0\ndensity=1\n",
    "beam.txt": b"\x0dtexture=beam\nrepeat=40\nspeed=4\n",
    "odd_beam.txt": b"\x0dtexture=../../etc\nrepeat=inf\nspeed=nan\n",
    "trail.txt": b"\x0etexture=trail\nlifetime=1.2\nmin_radius=0.3\nmax_radius=5\ntint=(1,0.8,0.7)\nchannel=lz\n",
    "held_trail.txt": b"\x0elifetime=0.5\nchannel=lz j(0.5) f(2)\nstay_on=1\n",
    "odd_trail.txt": b"\x0elifetime=1e-40\nmin_radius=nan\nmax_radius=-inf\nchannel=(((\n",
    "dead_trail.txt": b"\x0elifetime=-1\nstay_on=1\n",
    "flame.txt": b"\x0fchannel=lz\nsplay=0.3\ntint=(1,0.7,0.4)\n",
    "odd_flame.txt": b"\x0fchannel=LZ*nan\nsplay=inf\ntint=(nan,-inf,1e38)\n",
    "shockwave.txt": b"\x10texture=shockwave\nlifetime=3\n",
    "odd_shockwave.txt": b"\x10texture=\nlifetime=nan\n",
    "swarm.txt": b"\x11\n%%\n\n%%\nmin_birth_rate=20\nmax_birth_rate=40\nangular_velocity=0.05\n"
                 b"\n%%\nscale_on_death=5\ncolours[0]=(1,1,0.8)\ncolours[1]=(0.3,1,0.5)\n"
                 b"colour_positions[0]=0\ncolour_positions[1]=1\n\n%%\ntime=0\n",
    "wild_swarm.txt": b"\x11\n%%\n\n%%\nmin_birth_rate=inf\nmax_birth_rate=nan\nmax_particles=2147483647\n"
                      b"min_death_age=-inf\nangular_velocity=1e38\ncone_angle=nan\nchannel=j(nan)\n"
                      b"\n%%\nmax_age=0\nscale_on_death=nan\ncolour_positions[0]=2\n\n%%\ntime=-1\n",
    "crackle.txt": b"\x12fuzz_divisor=25\nfuzz_seconds=1\n\n%%\n\n%%\nmin_birth_rate=40\nmax_birth_rate=80\n"
                   b"min_death_age=0.1\nmax_death_age=0.3\nmax_particles=156\nprob_jump=0.3\n"
                   b"\n%%\nmotion_blurred=1\ntexture=images/sfx/plasma\ncolours[0]=(0.5,0.8,1)\n"
                   b"\n%%\nfixed_particles=1\nrespect_orientation=1\n",
    "endless_crackle.txt": b"\x12fuzz_divisor=15\nfuzz_seconds=0\nfollow_edge=1\n\n%%\n\n%%\n"
                           b"min_birth_rate=300\nmax_birth_rate=300\nmax_particles=100000000\nfollow_edge=1\n"
                           b"prob_jump=1\n\n%%\nmotion_blurred=1\n\n%%\n",
    "wild_crackle.txt": b"\x12fuzz_divisor=0\nfuzz_seconds=nan\n\n%%\n\n%%\nmin_birth_rate=inf\n"
                        b"max_birth_rate=-inf\nmin_death_age=0\nmax_death_age=nan\nmax_particles=-7\n"
                        b"prob_jump=nan\n\n%%\nmax_age=inf\n\n%%\ntime=inf\n",
    "disc.txt": b"\x13sound_url=ini:/audio/sfx/capsule_entry\nsound_tunnel_url=ini:/audio/sfx/capsule_tunnel\n",
    "odd_disc.txt": b"\x13sound_url=%s%n\nfeedback_url=ini:/../../etc\nsound_tunnel_url=\n",
    "tunnel.txt": b"\x14",
    "wrapper.txt": b"\x15",
}

if __name__ == "__main__":
    write_corpus("avatar_fuzz", SEEDS)
