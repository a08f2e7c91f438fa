"""Writes a PCM WAV fixture with Python's wave module.

make_wav.py OUT RATE CHANNELS BITS FRAMES KIND [ARGS...]
  KIND sine FREQUENCY AMPLITUDE  a sine of the frequency (Hz) on every channel
  KIND noise SEED AMPLITUDE      seeded uniform noise, each channel its own
"""
import math
import random
import struct
import sys
import wave


def main():
    out, rate, channels, bits, frames, kind = sys.argv[1:7]
    rate, channels, bits, frames = int(rate), int(channels), int(bits), int(frames)
    args = sys.argv[7:]
    if kind == "sine":
        frequency, amplitude = float(args[0]), float(args[1])
        def sample(i, c):
            return amplitude * math.sin(2 * math.pi * frequency * i / rate)
    else:
        generator = random.Random(int(args[0]))
        amplitude = float(args[1])
        def sample(i, c):
            return generator.uniform(-amplitude, amplitude)
    data = bytearray()
    for i in range(frames):
        for c in range(channels):
            value = int(round(sample(i, c)))
            if bits == 8:
                data += struct.pack("<B", max(0, min(255, value // 256 + 128)))
            else:
                data += struct.pack("<h", max(-32768, min(32767, value)))
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(bytes(data))


main()
