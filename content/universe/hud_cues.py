"""The HUD's six audio cues as short 16-bit mono WAV files, each its own tone."""
import math
import struct

RATE = 22050
# Name, tone pairs (frequency in Hz, seconds) played one after the other, and
# the volume 0..1. The klaxon loops while it sounds, so it ends where it began.
CUES = [('valid_input', [(880, 0.06)], 0.5),
        ('invalid_input', [(220, 0.12)], 0.5),
        ('target_changed', [(660, 0.04), (990, 0.04)], 0.5),
        ('missile_warning', [(1200, 0.08), (0, 0.04), (1200, 0.08)], 0.6),
        ('klaxon', [(440, 0.25), (330, 0.25)], 0.6),
        ('ping', [(1500, 0.15)], 0.4)]


def samples(tones, volume):
    out = []
    for frequency, seconds in tones:
        count = int(RATE * seconds)
        for i in range(count):
            # A short ramp at each end keeps the tone from clicking.
            ramp = min(1.0, i / 64.0, (count - 1 - i) / 64.0)
            value = math.sin(2 * math.pi * frequency * i / RATE) if frequency else 0.0
            out.append(int(32767 * volume * ramp * value))
    return out


def wav(values, rate=RATE):
    data = struct.pack('<%dh' % len(values), *values)
    header = struct.pack('<4sI4s4sIHHIIHH4sI', b'RIFF', 36 + len(data), b'WAVE', b'fmt ', 16, 1, 1, rate, rate * 2, 2,
                         16, b'data', len(data))
    return header + data


def cues():
    """{relative path under resource/: bytes} of every cue."""
    return {'audio/hud/%s.wav' % name: wav(samples(tones, volume)) for name, tones, volume in CUES}
