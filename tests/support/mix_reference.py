"""Mixes WAV files by the sound mixer's documented law, independently of it.

mix_reference.py FRAMES VOICE...   each VOICE a comma-separated list of key=value:
  file (a 16-bit PCM WAV), volume and pan (hundredths of a dB), frequency (Hz,
  0 for the file's own), loop (0/1), and for a 3-D voice: x, y, z (position),
  min, max, rolloff, and the listener at the origin facing +z with +y up.
Prints the interleaved 16-bit stereo output, one sample a line.
"""
import math
import sys
import wave


def gain(millibels):
    return 0.0 if millibels <= -10000 else 10 ** (millibels / 2000.0)


def rounded(value):
    return int(math.floor(abs(value) + 0.5)) * (1 if value >= 0 else -1)


def read(path):
    with wave.open(path, "rb") as w:
        channels = w.getnchannels()
        raw = w.readframes(w.getnframes())
        rate = w.getframerate()
    samples = [int.from_bytes(raw[i:i + 2], "little", signed=True) for i in range(0, len(raw), 2)]
    frames = [samples[i:i + channels] for i in range(0, len(samples), channels)]
    return rate, [(f[0], f[-1]) for f in frames]


def voice_gains(v):
    volume = gain(float(v.get("volume", 0)))
    if "x" not in v:
        pan = float(v.get("pan", 0))
        left, right = (gain(-pan), 1.0) if pan > 0 else (1.0, gain(pan))
        return volume * left, volume * right
    x, y, z = float(v["x"]), float(v["y"]), float(v["z"])
    near, far, rolloff = float(v["min"]), float(v["max"]), float(v["rolloff"])
    d = math.sqrt(x * x + y * y + z * z)
    g = 1.0
    if d > far:
        g = 0.0
    elif d > near:
        g = near / (near + rolloff * (d - near))
    side = max(-1.0, min(1.0, x / d)) if d > 0 else 0.0  # right axis is +x
    return volume * g * min(1.0, 1.0 - side), volume * g * min(1.0, 1.0 + side)


def main():
    count = int(sys.argv[1])
    out = [0] * (2 * count)
    for voice in sys.argv[2:]:
        v = dict(item.split("=") for item in voice.split(","))
        rate, frames = read(v["file"])
        frequency = float(v.get("frequency", 0)) or rate
        step = frequency / 44100.0
        loop = v.get("loop", "0") == "1"
        gl, gr = voice_gains(v)
        n = len(frames)
        pos = 0.0
        for k in range(count):
            if pos >= n:
                if not loop:
                    break
                pos = math.fmod(pos, n)
            i = int(pos)
            j = i + 1 if i + 1 < n else (0 if loop else n - 1)
            f = pos - i
            left = frames[i][0] + (frames[j][0] - frames[i][0]) * f
            right = frames[i][1] + (frames[j][1] - frames[i][1]) * f
            out[2 * k] += rounded(left * gl)
            out[2 * k + 1] += rounded(right * gr)
            pos += step
    print("\n".join(str(max(-32768, min(32767, s))) for s in out))


main()
