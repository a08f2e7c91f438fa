#!/usr/bin/env python3
"""The disc the CD-audio device finds in the run folder: cdaudio/track01.wav and on, the score's ambient
pieces, 16-bit mono at one low rate (the disc plays as one stream, so every track shares it).

Each track is a slow pad over a drone: its tones, their slow swells and the shimmer that drifts across
them all complete whole cycles in the track's length, so a track played again and again joins without a
click. drift: an open D minor chord, calm; nebula: a low E flat with a high glassy shimmer, wide;
watch: a bare fifth over a pulsing low A, wary.
"""
import math

import hud_cues

RATE = 8000
VOLUME = 0.28
# Name, seconds, tones as (frequency in Hz, weight, swells over the track), and the shimmer: a high tone
# (frequency, weight) whose loudness rises and falls across the track once. Frequencies are whole cycles
# in the track's length.
TRACKS = [
    ('drift', 12, ((73.5, 0.35, 1), (110.0, 0.25, 2), (174.5, 0.18, 3), (220.25, 0.12, 1)), (880.5, 0.04)),
    ('nebula', 16, ((38.875, 0.3, 1), (77.75, 0.3, 2), (116.5, 0.2, 1), (155.5, 0.1, 4)), (1244.5, 0.05)),
    ('watch', 10, ((55.0, 0.4, 5), (82.5, 0.25, 1), (110.0, 0.15, 2), (164.8, 0.08, 1)), (659.3, 0.03)),
]


def piece(seconds, tones, shimmer):
    """The samples of one track: every tone swelling between 0.6 and 1 of its weight, the shimmer swelling
    from silence to its weight and back."""
    count = RATE * seconds
    out = []
    for i in range(count):
        t = i / RATE
        phase = i / count
        value = sum(weight * (0.8 + 0.2 * math.cos(2 * math.pi * swells * phase)) *
                    math.sin(2 * math.pi * frequency * t) for frequency, weight, swells in tones)
        frequency, weight = shimmer
        value += weight * 0.5 * (1 - math.cos(2 * math.pi * phase)) * math.sin(2 * math.pi * frequency * t)
        out.append(int(32767 * VOLUME * value))
    return out


def files():
    """{path relative to the run folder: bytes} of every track, numbered from 1 in the order above."""
    return {'cdaudio/track%02d.wav' % (number + 1): hud_cues.wav(piece(seconds, tones, shimmer), RATE)
            for number, (_, seconds, tones, shimmer) in enumerate(TRACKS)}
