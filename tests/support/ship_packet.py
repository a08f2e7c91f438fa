#!/usr/bin/env python3
"""Decodes a ship's network packet on its own reading of the bit archive.

Usage: ship_packet.py KIND FILE
KIND is what FILE holds:
  client   a client's update of its own ship
  proxy    a server's update of a client's ship (hit points and brightness)
  bot      a server's update of its own ship (hit points only, bot status)
  create   a ship's create packet followed by a client's update of it

Bit n of the stream is bit n % 8 of byte n // 8; a value of several bits
comes low bit first, and its bytes are little-endian. One line per field,
"-" for a part its flag left out, then "rest N" for the bits left over.
"""
import struct
import sys


class Bits:
    def __init__(self, data):
        self.data = data
        self.at = 0
        self.size = 8 * len(data)

    def bit(self):
        if self.at >= self.size:
            raise EOFError("read past the end at bit %d" % self.at)
        value = (self.data[self.at // 8] >> (self.at % 8)) & 1
        self.at += 1
        return value

    def number(self, bits):
        value = 0
        for k in range(bits):
            value |= self.bit() << k
        return value

    def u32(self):
        return self.number(32)

    def f32(self):
        return struct.unpack("<f", struct.pack("<I", self.u32()))[0]

    def f64(self):
        return struct.unpack("<d", struct.pack("<Q", self.number(64)))[0]

    def boolean(self):
        return self.number(8) != 0

    def string(self):
        header = self.u32()
        if header == 0:
            return ""
        if header & 0x80000000:
            raw = bytes(self.number(8) for _ in range(header & 0x7FFFFFFF))
        else:
            raw = bytes(self.number(16) & 0xFF for _ in range(header))
        return raw.split(b"\0")[0].decode("latin-1")


def show(value):
    if isinstance(value, float):
        return "%.9g" % value
    if isinstance(value, bool):
        return "1" if value else "0"
    return str(value)


class Decoder:
    def __init__(self, data):
        self.bits = Bits(data)
        self.lines = []

    def put(self, name, *values):
        self.lines.append(" ".join([name] + [show(v) for v in values]))

    def block(self, name, read, count):
        if self.bits.bit():
            self.put(name, *[read() for _ in range(count)])
        else:
            self.put(name, "-")

    def engine_update(self):
        b = self.bits
        self.block("velocity", b.f32, 3)
        self.block("angular_velocity", b.f32, 3)
        self.block("position", b.f64, 3)
        self.block("orientation", b.f32, 4)

    def yoke(self):
        b = self.bits
        self.block("throttle", b.f32, 1)
        self.block("velocity_control", b.bit, 1)
        self.block("demands", b.f32, 3)

    def target(self):
        b = self.bits
        if b.bit():
            self.put("target_name", b.string())
        else:
            self.put("target_id", b.u32())

    def status(self, name):
        if not self.bits.bit():
            self.put(name, "-")
            return
        self.put(name, self.bits.u32())
        self.target()

    def client_update(self):
        b = self.bits
        self.put("brightness", b.f32())
        self.engine_update()
        self.yoke()
        self.status("ai_mode")
        self.put("self_killed", b.boolean())

    def server_update(self, bot):
        b = self.bits
        self.put("hit_points", b.f32())
        if not bot:
            self.put("brightness", b.f32())
        self.yoke()
        self.status("ai_mode")
        if bot:
            self.status("bot_agent")
        self.engine_update()

    def create(self):
        b = self.bits
        self.put("position", b.f64(), b.f64(), b.f64())
        self.put("orientation", *[b.f32() for _ in range(4)])
        self.put("velocity", *[b.f32() for _ in range(3)])
        self.put("angular_velocity", *[b.f32() for _ in range(3)])
        self.put("name", b.string())
        self.put("faction", b.string())
        self.put("flags", b.boolean(), b.boolean(), b.boolean())
        self.put("has_pilot", b.bit())
        if b.bit():
            self.put("skill", b.f32())
        else:
            self.put("skill", "-")
        count = b.u32()
        self.put("power_ups", count)
        for _ in range(count):
            self.put("power_up", b.string(), b.bit())
        self.client_update()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        decoder = Decoder(f.read())
    kinds = {
        "client": decoder.client_update,
        "proxy": lambda: decoder.server_update(False),
        "bot": lambda: decoder.server_update(True),
        "create": decoder.create,
    }
    if kind not in kinds:
        sys.exit("unknown kind " + kind)
    try:
        kinds[kind]()
    except EOFError as error:
        decoder.put("error", str(error))
    for line in decoder.lines:
        print(line)
    print("rest %d" % (decoder.bits.size - decoder.bits.at))


if __name__ == "__main__":
    main()
