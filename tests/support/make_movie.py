"""Writes a movie fixture: IFF form "MOVI" of zlib-compressed 24-bit frames.

make_movie.py OUT WIDTH HEIGHT FRAMES RATE_NUM RATE_DEN SOUND_RATE CHANNELS MODE [DAMAGED]
  MODE whole | diff   every frame whole, or all but the first as the XOR
                      difference from the frame before
  DAMAGED             index of a frame whose compressed rows are cut short
Frame k's pixel (x, y) is ((x * 4 + k * 20) % 256, (y * 5 + k * 7) % 256,
(x + y + k * 30) % 256). Before frame k come SOUND_RATE * RATE_DEN / RATE_NUM
sample frames, every sample k * 100 + channel.
"""
import struct
import sys
import zlib


def chunk(tag, body):
    data = tag + struct.pack(">I", len(body)) + body
    return data + (b"\0" if len(body) % 2 else b"")


def picture(width, height, k):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(((x * 4 + k * 20) % 256, (y * 5 + k * 7) % 256, (x + y + k * 30) % 256))
    return rows


def xor(a, b):
    """The bytes of a XOR b, both of one length, at the speed of whole numbers."""
    return (int.from_bytes(a, "little") ^ int.from_bytes(b, "little")).to_bytes(len(a), "little")


def movie(width, height, frames, num, den, sound_rate, channels, mode, damaged=-1, frame_picture=picture):
    """The movie's bytes; frame_picture(width, height, k) gives frame k's rows."""
    header = struct.pack(">HHIIIIHH", width, height, frames, num, den, sound_rate, channels, 0)
    body = b"MOVI" + chunk(b"MHDR", header)
    previous = None
    for k in range(frames):
        if channels:
            count = sound_rate * den // num
            samples = [k * 100 + c for _ in range(count) for c in range(channels)]
            body += chunk(b"SND ", struct.pack("<%dh" % len(samples), *samples))
        rows = frame_picture(width, height, k)
        kind = 0
        if mode == "diff" and previous is not None:
            kind = 1
            rows, previous = xor(rows, previous), rows
        else:
            previous = rows
        packed = zlib.compress(bytes(rows))
        if k == damaged:
            packed = packed[: len(packed) // 2]
        body += chunk(b"FRAM", bytes((kind,)) + packed)
    return b"FORM" + struct.pack(">I", len(body)) + body


def main():
    out = sys.argv[1]
    width, height, frames, num, den, sound_rate, channels = (int(a) for a in sys.argv[2:9])
    mode = sys.argv[9]
    damaged = int(sys.argv[10]) if len(sys.argv) > 10 else -1
    with open(out, "wb") as f:
        f.write(movie(width, height, frames, num, den, sound_rate, channels, mode, damaged))


if __name__ == "__main__":
    main()
